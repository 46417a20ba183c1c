// The two ends on an error: the error block of ReportError in both modes, and
// the "Runtime error " line of StopOnIoError.
#include "driver/halt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "tests/core/core_fixture.h"
#include "tests/support/in_process.h"

namespace {

using namespace core_tests;

// Runs StopOnIoError: its exit code and the line for standard output.
std::pair<int, std::string> Stop(int error, driver::Location location) {
  // The call under test ends by throwing driver::ProgramEnd, so its result is read from the
  // exception. The line is copied into a std::string because the exception object is gone once the
  // handler is left.
  try {
    driver::StopOnIoError(error, location);
  } catch (const driver::ProgramEnd& end) {
    return {end.exit_code, std::string(end.standard_output_line.view())};
  }
  // Reached only if StopOnIoError returns. No case expects -1 or an empty line, so the caller's
  // comparison then fails.
  return {-1, ""};
}
using platform::console::Model;
using testing_support::ScreenLine;
using testing_support::ScreenText;

// Compared with the screen character for character, so the missing blank after 'PA' counts as
// well.
constexpr const char* kParamMessage =
    "Error detected number after 'PA'is wrong in the following line:";

// One call of ReportError with the screen as it must look afterwards. Screen lines that are not
// listed in the map are not looked at, so a line that must stay blank has to be listed with "".
struct BlockCase {
  const char* name;
  bool auto_mode;
  int cursor_line;  // where the cursor stands at the call
  driver::ErrorCode code;
  std::string text;
  int exit_code;
  std::map<int, std::string> lines;  // screen lines afterwards ("" = not written)
  // In each case this is the line right below "Program haltet": 11 gives 12. The column is checked
  // to be 1 for all cases.
  int cursor_after;
};

TEST(ErrorBlock, LayoutInBothModes) {
  // Words, not the shape of a password (which would be masked).
  // Appended in place: g++ 12 takes the chain of temporaries of operator+ for
  // a write beyond the string (a false -Warray-bounds).
  const std::string hundred =
      std::string(30, 'a').append(" ").append(30, 'a').append(" ").append(18, 'a').append(20, 'b');
  const std::string image_line =
      "Error detected with reading " + std::string(ThisRelease().image_name);
  const std::vector<BlockCase> cases = {
      {"automatic, digit code: lines L to L+6 below the cursor",
       true,
       5,
       driver::ErrorCode::kParamNumber,
       "PA99=1",
       52,
       {{4, "reading: p.txt"},
        {6, kParamMessage},
        {7, ""},
        {8, "PA99=1"},
        {9, ""},
        {10, ""},
        {11, "Program haltet"},
        {12, ""}},
       12},
      {"automatic, zero byte: the file name, then Program haltet",
       true,
       5,
       driver::ErrorCode::kImageFile,
       std::string(ThisRelease().image_name),
       66,
       {{6, image_line}, {7, ""}, {8, "Program haltet"}, {9, ""}},
       9},
      {"interactive: the first line goes over the status line",
       false,
       10,
       driver::ErrorCode::kValue,
       "SSID=16",
       53,
       {{9, "Error detected something wrong with the value after '=' in the following line:"},
        {10, ""},
        {11, "SSID=16"},
        {14, "Program haltet"}},
       15},
      {"interactive on line 2: the cursor is not moved",
       false,
       2,
       driver::ErrorCode::kRange,
       "PA01=0",
       54,
       {{1, "reading: p.txt"},
        {3, "Error detected value out of range in the following line:"},
        {5, "PA01=0"},
        {8, "Program haltet"}},
       9},
      {"interactive on line 1: the cursor is not moved",
       false,
       1,
       driver::ErrorCode::kImageFile,
       "KX122I.BIN",
       66,
       {{2, "Error detected with reading KX122I.BIN"}, {4, "Program haltet"}},
       5},
      {"interactive on line 25: the block scrolls the screen",
       false,
       25,
       driver::ErrorCode::kParamNumber,
       "PA99=1",
       52,
       {{19, kParamMessage}, {21, "PA99=1"}, {24, "Program haltet"}, {25, ""}},
       25},
      {"a 100-character line wraps and moves Program haltet down",
       true,
       3,
       driver::ErrorCode::kValue,
       hundred,
       53,
       {{6, hundred.substr(0, 80)},
        {7, std::string(20, 'b')},
        {8, ""},
        {9, ""},
        {10, "Program haltet"}},
       11},
      {"PWRD is masked after its first five characters",
       true,
       3,
       driver::ErrorCode::kPassword,
       "PWRD=" + std::string(79, 'q'),
       55,
       {{4, "Error detected in Patch-File in the following line:"},
        {6, "PWRD=" + std::string(75, '*')},
        {7, std::string(4, '*')},
        {10, "Program haltet"}},
       11},
      {"a password is masked whatever the error",
       true,
       3,
       driver::ErrorCode::kParamNumber,
       "PA34=1 PWRD=secret",
       52,
       {{6, "PA34=1 PWRD=******"}, {9, "Program haltet"}},
       10},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(MakeImage());
    platform::console::MoveTo(1, c.cursor_line > 1 ? c.cursor_line - 1 : 1);
    if (c.cursor_line > 1) {
      (void)platform::console::Write("reading: p.txt");
      platform::console::MoveTo(1, c.cursor_line);
    }
    EXPECT_EQ(EndCode([&] { driver::ReportError(c.auto_mode, c.code, c.text); }), c.exit_code);
    for (const auto& [line, text] : c.lines) EXPECT_EQ(ScreenLine(Model(), line), text) << line;
    EXPECT_EQ(Model().line, c.cursor_after);
    EXPECT_EQ(Model().column, 1);
    EXPECT_EQ(Model().bells, 1u);
    if (c.code == driver::ErrorCode::kPassword) {
      EXPECT_EQ(ScreenText(Model()).find('q'), std::string::npos);
    }
  }
}

// Mode and text are the same for all codes, so a difference in the exit code can come only from
// the error code.
TEST(ErrorBlock, ExitCodesFollowTheErrorCode) {
  using driver::ErrorCode;
  const std::pair<ErrorCode, int> cases[] = {{ErrorCode::kParamNumber, 52},
                                             {ErrorCode::kValue, 53},
                                             {ErrorCode::kRange, 54},
                                             {ErrorCode::kPassword, 55},
                                             {ErrorCode::kImageFile, 66}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    StartWith(MakeImage());
    EXPECT_EQ(EndCode([&] { driver::ReportError(true, c.first, "PA01=x"); }), c.second);
  }
}

TEST(StopOnIoError, WritesTheRuntimeErrorLineAndExitsWithTheNumber) {
  struct Case {
    int error;
    driver::Location location;
    const char* line;
    int exit_code;
  };
  using driver::Location;
  // ENOSPC and EDQUOT share 101, EROFS gives 150, and the three missing-device errors give 152.
  // The other errors keep their own errno, padded to three digits in the line but not in the exit
  // code: EIO is 5, shown as 005. The address depends on the location alone, so kOutputWrite shows
  // 0003:0230 for both 101 and 150.
  const Case cases[] = {
      {ENOSPC, Location::kOutputWrite, "Runtime error 101 at 0003:0230.\r\n", 101},
      {EDQUOT, Location::kOutputClose, "Runtime error 101 at 0003:0250.\r\n", 101},
      {EROFS, Location::kOutputWrite, "Runtime error 150 at 0003:0230.\r\n", 150},
      {ENXIO, Location::kImageRead, "Runtime error 152 at 0002:0110.\r\n", 152},
      {ENODEV, Location::kLineRead, "Runtime error 152 at 0004:0330.\r\n", 152},
      {ENOMEDIUM, Location::kImageClose, "Runtime error 152 at 0002:0130.\r\n", 152},
      {EIO, Location::kPatchClose, "Runtime error 005 at 0004:0370.\r\n", 5},
      {EACCES, Location::kSavingLine, "Runtime error 013 at 0003:0210.\r\n", 13},
      {EBADF, Location::kEndOfFileTest, "Runtime error 009 at 0004:0350.\r\n", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto [exit_code, line] = Stop(c.error, c.location);
    EXPECT_EQ(exit_code, c.exit_code);
    EXPECT_EQ(line, c.line);
  }
}

TEST(StopOnIoError, EveryGuardedOperationHasItsOwnLocationCode) {
  using driver::Location;
  // This list is kept by hand and not derived from the enumeration, so a new Location must be
  // added here to be covered.
  const Location all[] = {Location::kPromptWrite, Location::kKeyRead,       Location::kImageRead,
                          Location::kImageClose,  Location::kSignonLine,    Location::kSavingLine,
                          Location::kOutputWrite, Location::kOutputClose,   Location::kReadingLine,
                          Location::kLineRead,    Location::kEndOfFileTest, Location::kPatchClose,
                          Location::kSummaryWrite};
  std::map<std::string, int> seen;
  for (Location location : all) {
    // The error is EIO throughout, which leaves the address as the only part of the line that can
    // differ.
    std::string line = Stop(EIO, location).second;
    // An assertion that stops the test, because the substr below relies on this length. "Runtime
    // error 005 at " takes 21 characters, so the address is the 9 characters from index 21.
    ASSERT_EQ(line.size(), std::string("Runtime error 005 at 0000:0000.\r\n").size()) << line;
    // The count is 1 when an address is first seen; a second location with the same address makes
    // it 2 and fails with its line.
    EXPECT_EQ(++seen[line.substr(21, 9)], 1) << line;
  }
}

}  // namespace
