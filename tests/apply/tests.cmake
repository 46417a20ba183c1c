# parmpatch apply run as a process beside the patchers.
add_executable(apply-tests ${CMAKE_CURRENT_LIST_DIR}/apply_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/findings_test.cpp)
target_link_libraries(apply-tests PRIVATE parmpatch_test_support GTest::gtest_main)
gtest_discover_tests(apply-tests TEST_PREFIX "apply." DISCOVERY_TIMEOUT 60)
