# parmpatch edit: the saving of a patch control file, in-process.
add_executable(edit-file-tests ${CMAKE_CURRENT_LIST_DIR}/edit_file_test.cpp)
target_link_libraries(edit-file-tests PRIVATE parmpatch_command GTest::gtest_main)
target_include_directories(edit-file-tests PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(edit-file-tests TEST_PREFIX "edit." DISCOVERY_TIMEOUT 60)

# The settings screen in a real terminal (tmux), for each release: one
# compile of the tests, linked with each profile.
add_tests_of_each_release(edit-screen PREFIX "edit."
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_screen_test.cpp
  LIBRARIES parmpatch_test_support
  PROPERTIES TIMEOUT 120)
