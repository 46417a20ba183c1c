# Intel HEX and S-record images, two-bank files, checksums, the image map and
# several images at once, through the parmpatch command run as a process and
# held to Debian's srec_cat.
add_executable(records-tests ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp)
target_link_libraries(records-tests PRIVATE parmpatch_test_support GTest::gtest_main
                      nlohmann_json::nlohmann_json)
gtest_discover_tests(records-tests TEST_PREFIX "records." DISCOVERY_TIMEOUT 60)
