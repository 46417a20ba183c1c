list(APPEND PARMPATCH_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loading_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patching_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/halt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
)
