# parmdump run as a process beside the patchers.
add_executable(dump-tests
  ${CMAKE_CURRENT_LIST_DIR}/round_trip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outputs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exposure_test.cpp
)
target_link_libraries(dump-tests PRIVATE parmpatch_test_support GTest::gtest_main)
gtest_discover_tests(dump-tests TEST_PREFIX "dump." DISCOVERY_TIMEOUT 60)

# parmdump --summary against interactive mode, in-process, for each release.
list(APPEND PARMPATCH_CORE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/summary_test.cpp)
