list(APPEND PARMPATCH_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loading_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patching_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/halt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/directory_sync_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/durability_test.cpp
)

# The core as a library, with both releases in one process.
add_executable(core-tests-both ${CMAKE_CURRENT_LIST_DIR}/both_releases_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quoted_name_test.cpp)
target_link_libraries(core-tests-both PRIVATE parmpatch_test_support GTest::gtest_main)
gtest_discover_tests(core-tests-both TEST_PREFIX "both." DISCOVERY_TIMEOUT 60)
