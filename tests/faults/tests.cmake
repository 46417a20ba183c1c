# Injected faults, in-process, with each firmware profile.
list(APPEND PARMPATCH_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/injected_faults_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_sweep_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/held_save_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_error_test.cpp
)

# Real faults, hostile input and signals, against the built programs.
add_executable(faults-process-tests
  ${CMAKE_CURRENT_LIST_DIR}/real_faults_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostile_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signals_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waits_and_signals_test.cpp
  ${PROJECT_SOURCE_DIR}/verification/profile_122i.cpp)
target_link_libraries(faults-process-tests PRIVATE parmpatch_test_support GTest::gtest_main)
gtest_discover_tests(faults-process-tests TEST_PREFIX "faults." DISCOVERY_TIMEOUT 60)

# Real disk faults, signals and waits met in interactive mode, in a real
# terminal (tmux).
add_executable(faults-terminal-tests ${CMAKE_CURRENT_LIST_DIR}/terminal_faults_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_signals_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_output_test.cpp
  ${PROJECT_SOURCE_DIR}/verification/profile_122i.cpp)
target_link_libraries(faults-terminal-tests PRIVATE parmpatch_test_support GTest::gtest_main)
gtest_discover_tests(faults-terminal-tests TEST_PREFIX "faults.tmux." DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120)
