# Interactive mode: in-process runs of the whole program against a scripted
# keyboard (both profiles), the key decoder and the screen drawing, and the
# programs in a real terminal (tmux).
list(APPEND PARMPATCH_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/interactive_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary_test.cpp
)
