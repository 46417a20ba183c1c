# The Windows build under Wine, at a failing disk and at the console's control
# events: windows-probe.exe (the Windows build's, see tests/windows/) and real
# disks mapped as drive letters. Run by scripts/windows; skipped without it.
add_executable(windows-tests ${CMAKE_CURRENT_LIST_DIR}/windows_faults_test.cpp
  ${PROJECT_SOURCE_DIR}/verification/profile_122i.cpp)
target_link_libraries(windows-tests PRIVATE parmpatch_test_support GTest::gtest_main)
gtest_discover_tests(windows-tests TEST_PREFIX "windows." DISCOVERY_TIMEOUT 60)
