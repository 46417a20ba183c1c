# parmpatch edit: the saving of a patch control file, in-process.
add_executable(edit-file-tests ${CMAKE_CURRENT_LIST_DIR}/edit_file_test.cpp)
target_link_libraries(edit-file-tests PRIVATE parmpatch_command GTest::gtest_main)
target_include_directories(edit-file-tests PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(edit-file-tests TEST_PREFIX "edit." DISCOVERY_TIMEOUT 60)

# The settings screen in a real terminal (tmux), for each release: one
# compile of the tests, linked with each profile.
add_library(edit-screen OBJECT ${CMAKE_CURRENT_LIST_DIR}/edit_screen_test.cpp)
target_link_libraries(edit-screen PRIVATE parmpatch_test_support GTest::gtest)
foreach(release i e)
  add_executable(edit-screen-${release} $<TARGET_OBJECTS:edit-screen>
    ${PROJECT_SOURCE_DIR}/verification/profile_122${release}.cpp)
  target_link_libraries(edit-screen-${release} PRIVATE parmpatch_test_support GTest::gtest_main)
  add_dependencies(edit-screen-${release} parmpatch)
  gtest_discover_tests(edit-screen-${release} TEST_PREFIX "edit.${release}." DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endforeach()
