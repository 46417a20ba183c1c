# The parmpatch command's reading subcommands run as processes.
add_executable(command-tests ${CMAKE_CURRENT_LIST_DIR}/command_test.cpp)
target_link_libraries(command-tests PRIVATE parmpatch_test_support GTest::gtest_main
                      nlohmann_json::nlohmann_json)
gtest_discover_tests(command-tests TEST_PREFIX "command." DISCOVERY_TIMEOUT 60)

# The command line read in-process, by the parser a run builds and by all.
add_executable(command-line-tests ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp)
target_link_libraries(command-line-tests PRIVATE parmpatch_command GTest::gtest_main)
gtest_discover_tests(command-line-tests TEST_PREFIX "command." DISCOVERY_TIMEOUT 60)
