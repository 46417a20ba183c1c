// The settings summary as interactive mode shows it: the whole program runs
// in-process, reads a patch control file named at the first question, and
// stops at the second question with the summary on the screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/core_fixture.h"
#include "tests/support/in_process.h"
#include "tests/terminal/screen_expectations.h"

namespace {

using namespace core_tests;
using namespace terminal_tests;
using testing_support::IntensityLine;
using testing_support::Keys;
using testing_support::RunInProcess;
using testing_support::ScreenLine;

const std::string kPassword = "PWRD=" + std::string(80, 'x') + "\r\n";

class Summary : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFile(dir_ / std::string(ThisRelease().image_name), AsVector(image_));
  }
  testing_support::InProcessResult Show(const std::string& patch_file) {
    testing_support::WriteFile(dir_ / "P.TXT", patch_file);
    auto run = RunInProcess({}, Keys("p.txt\r"));
    EXPECT_EQ(ScreenLine(run.screen, 24), "Enter name of the binary output file: ^C");
    return run;
  }
  examples::ImageBytes image_ = MakeImage(7);
  WorkDir dir_;
};

TEST_F(Summary, FullPatchFileLineByLine) {
  auto run = Show(FullPatchFile());
  auto expected = FullSummaryLines();
  for (int line = 2; line <= 23; ++line)
    EXPECT_EQ(ScreenLine(run.screen, line), expected[static_cast<std::size_t>(line)])
        << "line " << line;
  // The three values of the identity line are high intensity, and the
  // backslash that stands for the carriage return in CMDT; nothing else.
  EXPECT_EQ(IntensityLine(run.screen, 3), IdentityLineIntensity() + std::string(43, '.'));
  std::string command(80, '.');
  command[22] = 'H';
  EXPECT_EQ(IntensityLine(run.screen, CommandLine()), command);
  for (int line = 4; line <= 25; ++line) {
    if (line != CommandLine()) {
      EXPECT_EQ(IntensityLine(run.screen, line), std::string(80, '.')) << line;
    }
  }
  // No character of the password reaches the screen.
  for (int line = 1; line <= 25; ++line) {
    EXPECT_EQ(ScreenLine(run.screen, line).find_first_of("#~"), std::string::npos) << line;
  }
}

// A patch control file that sets nothing: the values are the image's own,
// the texts empty, ZIEL and DIGI their start values.
TEST_F(Summary, EmptyPatchFileShowsTheStartState) {
  auto run = Show("; nothing set\r\n");
  std::array<std::uint16_t, 33> values{};
  for (std::size_t i = 0; i < 33; ++i) {
    std::uint16_t offset = expected::kParameters[i].offset;
    values[i] = i == 32 ? image_[offset]
                        : static_cast<std::uint16_t>(image_[offset] | (image_[offset + 1] << 8));
  }
  EXPECT_EQ(ScreenLine(run.screen, 3), "Ident:   Call:   SSID: 0");
  auto parameters = ParameterLines(values);
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(ScreenLine(run.screen, 5 + i), parameters[static_cast<std::size_t>(i)]);
  EXPECT_EQ(ScreenLine(run.screen, 17).substr(0, 29), "Pwd:     Flags set by Parm30:");
  int texts = Routes() ? 19 : 20;
  EXPECT_EQ(ScreenLine(run.screen, texts), "CTXT: ''     QTXT: ''");
  EXPECT_EQ(ScreenLine(run.screen, CommandLine()), "CMDT: ''");
  if (Routes()) {
    EXPECT_EQ(ScreenLine(run.screen, 21), "ZIEL: ZIEL4-0   DIGI: DIGI1-0");
  }
  EXPECT_EQ(ScreenLine(run.screen, Routes() ? 22 : 23), "");
}

TEST_F(Summary, FlagWordSplitsOverTwoLines) {
  const std::string stars(40, '*');
  struct Case {
    const char* word;
    std::string password;  // the PWRD line, or none
    std::string line17;
    std::string line18;
  };
  const std::vector<Case> cases = {
      {"0", kPassword, "Pwd:  " + stars + "   Flags set by Parm30:", "      " + stars},
      {"5", kPassword, "Pwd:  " + stars + "   Flags set by Parm30: 0 2", "      " + stars},
      {"32768", kPassword, "Pwd:  " + stars + "   Flags set by Parm30: 15", "      " + stars},
      // Exactly 10 characters: all of it on line 17.
      {"31", kPassword, "Pwd:  " + stars + "   Flags set by Parm30: 0 1 2 3 4", "      " + stars},
      {"65535", kPassword, "Pwd:  " + stars + "   Flags set by Parm30: 0 1 2 3",
       "      " + stars + "   4 5 6 7 8 9 10 11 12 13 14 15"},
      {"$FC00", kPassword, "Pwd:  " + stars + "   Flags set by Parm30: 10 11 12",
       "      " + stars + "   13 14 15"},
      {"5", "", "Pwd:     Flags set by Parm30: 0 2", ""},
  };
  for (const Case& c : cases) {
    auto run = Show(c.password + "PA30=" + c.word + "\r\n");
    EXPECT_EQ(ScreenLine(run.screen, 16), "") << c.word;
    EXPECT_EQ(ScreenLine(run.screen, 17), c.line17) << c.word;
    EXPECT_EQ(ScreenLine(run.screen, 18), c.line18) << c.word;
  }
  // Line 18 runs to column 78 with all bits set.
  auto run = Show(kPassword + "PA30=65535\r\n");
  EXPECT_EQ(ScreenLine(run.screen, 18).size(), 78u);
}

// CMDT longer than 72 shown characters wraps, and everything below moves
// down; at exactly 72 the closing quote fills column 80 and the line end adds
// an empty line.
TEST_F(Summary, LongCommandTextWraps) {
  const int line = CommandLine();
  // Appended in place: g++ 12 takes operator+ on a temporary for a write
  // beyond the string (a false -Warray-bounds).
  const std::string seventy_two = std::string(36, 'a').append(" ").append(35, 'b');
  struct Case {
    std::string cmdt;
    std::string first;
    std::string second;
  };
  const std::vector<Case> cases = {
      {seventy_two, "CMDT: '" + seventy_two + "'", ""},
      {seventy_two + "c", "CMDT: '" + seventy_two + "c", "'"},
      {std::string(80, 'z'), "CMDT: '" + std::string(73, 'z'), std::string(7, 'z') + "'"},
  };
  for (const Case& c : cases) {
    auto run = Show("CMDT=" + c.cmdt + "\r\n");
    EXPECT_EQ(ScreenLine(run.screen, line), c.first);
    EXPECT_EQ(ScreenLine(run.screen, line + 1), c.second);
    // The line after moved down by one.
    if (Routes()) {
      EXPECT_EQ(ScreenLine(run.screen, line + 2), "ZIEL: ZIEL4-0   DIGI: DIGI1-0");
    }
  }
}

}  // namespace
