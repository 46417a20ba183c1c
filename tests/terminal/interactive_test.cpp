// Interactive mode run whole in-process against a scripted keyboard: the file
// name prompt and its line editor, and the interactive cycle. A script that
// runs out acts as Ctrl-Break, so a run ended there shows "^C" where the
// cursor stood: each step's screen is checked with the cursor's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/core_fixture.h"
#include "tests/support/in_process.h"
#include "verification/this_profile.h"
#include "tests/terminal/screen_expectations.h"

namespace {

using namespace core_tests;
using namespace terminal_tests;
using testing_support::IntensityLine;
using testing_support::Keys;
using testing_support::RunInProcess;
using testing_support::ScreenLine;

constexpr const char* kPatchPrompt = "Enter Patch Control File Name: ";
constexpr const char* kOutputPrompt = "Enter name of the binary output file: ";
constexpr const char* kExitLine = "(Exit if only <CR>)";

class Interactive : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFile(dir_ / std::string(ThisRelease().image_name), AsVector(MakeImage()));
  }
  void Write(const std::string& name, const std::string& text) {
    testing_support::WriteFile(dir_ / name, text);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  WorkDir dir_;
};

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

TEST_F(Interactive, FirstQuestionOnTheStatusLinesWithTheFieldAtColumn32) {
  auto run = RunInProcess({});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(ScreenLine(run.screen, 1), testing_support::ThisProfile().banner);
  EXPECT_EQ(ScreenLine(run.screen, 1).substr(0, 51), Title());
  EXPECT_EQ(IntensityLine(run.screen, 1), std::string(80, 'H'));
  for (int line = 2; line <= 23; ++line) EXPECT_EQ(ScreenLine(run.screen, line), "") << line;
  // The loading line was cleared away by the question.
  EXPECT_EQ(ScreenLine(run.screen, 24), std::string(kPatchPrompt) + "^C");
  EXPECT_EQ(ScreenLine(run.screen, 25), kExitLine);
  EXPECT_EQ(IntensityLine(run.screen, 24), std::string(80, '.'));
  EXPECT_EQ(run.screen.bells, 0u);

  auto typed = RunInProcess({}, Keys("ab"));
  EXPECT_EQ(ScreenLine(typed.screen, 24), std::string(kPatchPrompt) + "AB^C");
  EXPECT_EQ(platform::CellAt(typed.screen, 32, 24).character, 'A');
}

TEST_F(Interactive, SecondQuestionAfterTheSummaryWithTheFieldAtColumn39) {
  Write("P.TXT", "ALIA=HILL\r\n");
  auto run = RunInProcess({}, Keys("p.txt\rout"));
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(ScreenLine(run.screen, 3), "Ident: HILL    Call:   SSID: 0");
  EXPECT_EQ(ScreenLine(run.screen, 24), std::string(kOutputPrompt) + "OUT^C");
  EXPECT_EQ(platform::CellAt(run.screen, 39, 24).character, 'O');
  EXPECT_EQ(ScreenLine(run.screen, 25), kExitLine);
}

// Every code 0 to 255 typed into the field (Enter and Backspace apart, which
// edit): accepted ones are echoed upper-cased, refused ones ring the bell.
TEST_F(Interactive, KeyFilterTakesExactlyTheNameCharacters) {
  auto accepted = [](int code) {
    return code == 33 || (code >= 35 && code <= 41) || code == 45 || code == 46 ||
           (code >= 48 && code <= 57) || (code >= 65 && code <= 90) ||
           (code >= 97 && code <= 122) || code == 92 || code == 95;
  };
  for (int code = 0; code < 256; ++code) {
    if (code == 8 || code == 13) continue;
    auto run = RunInProcess({}, {static_cast<std::uint8_t>(code)});
    std::string expected = kPatchPrompt;
    if (accepted(code))
      expected += static_cast<char>(code >= 'a' && code <= 'z' ? code - 32 : code);
    EXPECT_EQ(ScreenLine(run.screen, 24), expected + "^C") << "code " << code;
    EXPECT_EQ(run.screen.bells, accepted(code) ? 0u : 1u) << "code " << code;
  }
}

// Cursor and function keys arrive as 0 and the scan code: the 0 rings the
// bell, the scan code is filtered like a typed character.
TEST_F(Interactive, CursorAndFunctionKeysAddTheirScanCodeLetters) {
  struct Case {
    const char* key;
    std::uint8_t scan;
    const char* adds;  // "" when the scan code is refused too
  };
  const Case cases[] = {
      {"Up", 72, "H"},   {"Down", 80, "P"}, {"Left", 75, "K"}, {"Right", 77, "M"},
      {"Home", 71, "G"}, {"End", 79, "O"},  {"PgUp", 73, "I"}, {"PgDn", 81, "Q"},
      {"Ins", 82, "R"},  {"Del", 83, "S"},  {"F1", 59, ""},    {"F6", 64, ""},
      {"F7", 65, "A"},   {"F10", 68, "D"},  {"F11", 133, ""},  {"F12", 134, ""},
  };
  for (const Case& c : cases) {
    auto run = RunInProcess({}, {0, c.scan});
    EXPECT_EQ(ScreenLine(run.screen, 24), std::string(kPatchPrompt) + c.adds + "^C") << c.key;
    EXPECT_EQ(run.screen.bells, std::string(c.adds).empty() ? 2u : 1u) << c.key;
  }
  // The letter is part of the name: Up, then "1.TXT", opens H1.TXT.
  Write("H1.TXT", "ALIA=UPKEY\r\n");
  auto run = RunInProcess({}, Join({{0, 72}, Keys("1.txt\r")}));
  EXPECT_EQ(ScreenLine(run.screen, 3), "Ident: UPKEY   Call:   SSID: 0");
}

// The name keeps at most 12 characters: 13 are stored, and the last stored
// one is removed after Enter. Backspace erases on the screen what was shown
// last, but removes from the name what was stored last.
TEST_F(Interactive, LongNamesAndBackspace) {
  Write("ABCDEFGHIJKL", "ALIA=TWELVE\r\n");
  Write("ABCDEFGHIJK", "ALIA=ELEVEN\r\n");
  Write("ABCDEF", "ALIA=SIX\r\n");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    std::string field;  // line 24 after the field, when the run stops in the field
    std::string alia;   // otherwise: the ALIA of the file that was opened
  };
  const std::vector<Case> cases = {
      {"15 typed: all echoed", Keys("abcdefghijklmno"), "ABCDEFGHIJKLMNO^C", ""},
      {"15 and Enter: the first 12", Keys("abcdefghijklmno\r"), "", "TWELVE"},
      {"12 and Enter: all 12", Keys("abcdefghijkl\r"), "", "TWELVE"},
      {"13 and Enter: the first 12", Keys("abcdefghijklm\r"), "", "TWELVE"},
      {"15 and Backspace: the 15th goes from the screen", Keys("abcdefghijklmno\b"),
       "ABCDEFGHIJKLMN^C", ""},
      {"15, two Backspaces, Enter: the 13th and 12th went from the name",
       Keys("abcdefghijklmno\b\b\r"), "", "ELEVEN"},
      {"Backspace mends a typing error", Keys("abcdxy\b\bef\r"), "", "SIX"},
      {"Backspace stops at the field start", Keys("a\b\b\b"), "^C", ""},
  };
  for (const Case& c : cases) {
    auto run = RunInProcess({}, c.keys);
    if (!c.field.empty()) {
      EXPECT_EQ(ScreenLine(run.screen, 24), std::string(kPatchPrompt) + c.field) << c.name;
      EXPECT_EQ(ScreenLine(run.screen, 23), "") << c.name;
    } else {
      std::string alia = c.alia + std::string(6 - c.alia.size(), ' ');  // stored as 6
      EXPECT_EQ(ScreenLine(run.screen, 3), "Ident: " + alia + "  Call:   SSID: 0") << c.name;
    }
  }
  // Backspace on an empty field rings the bell and does nothing else.
  auto run = RunInProcess({}, Keys("a\b\b\b"));
  EXPECT_EQ(run.screen.bells, 2u);
}

TEST_F(Interactive, EmptyAnswerEndsTheProgramAtEitherQuestion) {
  Write("P.TXT", "ALIA=HILL\r\n");
  const std::vector<std::vector<std::uint8_t>> answers = {Keys("\r"), Keys("ab\b\b\r"),
                                                          Keys("p.txt\r\r"), Keys("p.txt\rx\b\r")};
  for (const auto& keys : answers) {
    auto run = RunInProcess({}, keys);
    EXPECT_EQ(run.exit_code, 0);
    // Nothing after the line end: the cursor at column 1 of line 25.
    EXPECT_EQ(run.screen.line, 25);
    EXPECT_EQ(run.screen.column, 1);
    EXPECT_EQ(ScreenLine(run.screen, 25), kExitLine);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{std::string(ThisRelease().image_name), "P.TXT"}));
}

TEST_F(Interactive, MissingFileRingsAndAsksAgainWithAnEmptyField) {
  Write("P.TXT", "ALIA=HILL\r\n");
  auto asked_again = RunInProcess({}, Keys("nofile\r"));
  EXPECT_EQ(asked_again.screen.bells, 1u);
  EXPECT_EQ(ScreenLine(asked_again.screen, 24), std::string(kPatchPrompt) + "^C");
  EXPECT_EQ(ScreenLine(asked_again.screen, 25), kExitLine);

  auto then_found = RunInProcess({}, Keys("nofile\rp.txt\r"));
  EXPECT_EQ(ScreenLine(then_found.screen, 3), "Ident: HILL    Call:   SSID: 0");
  EXPECT_EQ(ScreenLine(then_found.screen, 24), std::string(kOutputPrompt) + "^C");
}

// The default extension and the 13-character cut of the output name, and the
// cycle: after saving, the banner and the first question again.
TEST_F(Interactive, OutputNamesAndTheCycle) {
  Write("P.TXT", "ALIA=HILL\r\n");
  struct Case {
    const char* typed;
    const char* saved;
  };
  const Case cases[] = {
      {"out", "OUT.BIN"},
      {"out.img", "OUT.IMG"},
      {"out.", "OUT."},
      {"abcdefghi", "ABCDEFGHI.BIN"},
      {"abcdefghij", "ABCDEFGHIJ.BI"},
      {"abcdefghijkl", "ABCDEFGHIJKL."},
  };
  for (const Case& c : cases) {
    auto run = RunInProcess({}, Keys(std::string("p.txt\r") + c.typed + "\r"));
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(testing_support::ReadFile(dir_ / c.saved).size(), 32768u) << c.saved;
    std::filesystem::remove(dir_ / c.saved);
    // Banner again, summary gone, the first question.
    EXPECT_EQ(ScreenLine(run.screen, 1), testing_support::ThisProfile().banner);
    for (int line = 2; line <= 23; ++line) EXPECT_EQ(ScreenLine(run.screen, line), "") << line;
    EXPECT_EQ(ScreenLine(run.screen, 24), std::string(kPatchPrompt) + "^C");
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{std::string(ThisRelease().image_name), "P.TXT"}));
}

// An output name with nothing before its extension ("dir\" becomes
// "DIR\.BIN") cannot be created: the bell, and the question again.
TEST_F(Interactive, AnOutputNameWithNoFileNameRingsAndAsksAgain) {
  Write("P.TXT", "ALIA=HILL\r\n");
  std::filesystem::create_directory(dir_ / "DIR");
  auto clean = RunInProcess({}, Keys("p.txt\r\r"));
  auto refused = RunInProcess({}, Keys("p.txt\rdir\\\r\r"));
  EXPECT_EQ(clean.exit_code, 0);
  EXPECT_EQ(refused.exit_code, 0);
  EXPECT_EQ(refused.screen.bells, clean.screen.bells + 1);
  EXPECT_EQ(ScreenLine(refused.screen, 25), kExitLine);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "DIR"));
}

// Names are found without regard to case, and an output that matches an
// existing file that way replaces it.
TEST_F(Interactive, NamesResolveWithoutRegardToCase) {
  Write("patch.txt", "ALIA=LOWER\r\n");
  Write("out.bin", "old");
  auto run = RunInProcess({}, Keys("patch.txt\rout\r"));
  EXPECT_EQ(ScreenLine(run.screen, 24), std::string(kPatchPrompt) + "^C");
  EXPECT_EQ(testing_support::ReadFile(dir_ / "out.bin").size(), 32768u);
  EXPECT_EQ(Files(), (std::vector<std::string>{std::string(ThisRelease().image_name), "out.bin",
                                               "patch.txt"}));
}

}  // namespace
