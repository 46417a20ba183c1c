# parmpatch edit: the saving of a patch control file, in-process.
add_executable(edit-file-tests ${CMAKE_CURRENT_LIST_DIR}/edit_file_test.cpp)
target_link_libraries(edit-file-tests PRIVATE parmpatch_command GTest::gtest_main)
target_include_directories(edit-file-tests PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(edit-file-tests TEST_PREFIX "edit." DISCOVERY_TIMEOUT 60)
