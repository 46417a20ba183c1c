# Interactive mode: in-process runs of the whole program against a scripted
# keyboard (both profiles), the key decoder and the screen drawing, and the
# programs in a real terminal (tmux).
list(APPEND PARMPATCH_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/interactive_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary_test.cpp
)

# The key decoder and the screen drawing, on their own; the lifetime of a
# test's tmux server.
add_executable(terminal-tests
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drawing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pane_lifetime_test.cpp
  ${PROJECT_SOURCE_DIR}/verification/profile_122i.cpp)
target_link_libraries(terminal-tests PRIVATE parmpatch_test_support GTest::gtest_main)
gtest_discover_tests(terminal-tests TEST_PREFIX "terminal." DISCOVERY_TIMEOUT 60)

# Each program in a real terminal (tmux, 80x25): one compile of the tests,
# linked with each profile.
add_tests_of_each_release(terminal-e2e PREFIX "tmux."
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tmux_test.cpp
  LIBRARIES parmpatch_test_support
  PROPERTIES TIMEOUT 120)
