# parmpatch apply run as a process beside the patchers.
add_executable(apply-tests ${CMAKE_CURRENT_LIST_DIR}/apply_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/findings_test.cpp)
target_link_libraries(apply-tests PRIVATE parmpatch_test_support GTest::gtest_main)
target_compile_definitions(apply-tests PRIVATE
  PARMPATCH_COMMAND_BINARY="$<TARGET_FILE:parmpatch>"
  PARMPATCH_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(apply-tests parmpatch)
gtest_discover_tests(apply-tests TEST_PREFIX "apply." DISCOVERY_TIMEOUT 60)
