# Injected faults, in-process, with each firmware profile.
list(APPEND PARMPATCH_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/injected_faults_test.cpp
)
