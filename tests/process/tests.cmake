# The built programs run as processes in temporary directories.
add_executable(process-tests
  ${CMAKE_CURRENT_LIST_DIR}/automatic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saving_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shared_machine_test.cpp
)
target_link_libraries(process-tests PRIVATE parmpatch_test_support GTest::gtest_main)
gtest_discover_tests(process-tests TEST_PREFIX "process." DISCOVERY_TIMEOUT 60)
