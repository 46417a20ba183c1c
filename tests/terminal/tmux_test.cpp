// Interactive mode in a real terminal: the built program runs in a tmux pane
// of 80x25, keys are sent with send-keys, and the pane is read back with
// capture-pane.
#include "tests/support/tmux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fat_mount.h"
#include "tests/support/in_process.h"
#include "tests/support/process.h"
#include "tests/support/process_state.h"
#include "tests/support/screen_text.h"
#include "tests/support/silent_fifo.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/screen_expectations.h"

namespace {

using namespace terminal_tests;
using testing_support::ReadFile;
using testing_support::ShellQuote;
using testing_support::SplitLines;
using testing_support::TempDir;
using testing_support::TmuxAvailable;
using testing_support::TmuxPane;
using testing_support::WriteFile;

std::filesystem::path Program() {
  return Routes() ? testing_support::ProgramI() : testing_support::ProgramE();
}

std::string ImageName() {
  return Routes() ? "KX122I.BIN" : "KX122E.BIN";
}

// The program of this release, with the given arguments, in a pane.
class Pane : public TmuxPane {
 public:
  Pane(const std::filesystem::path& directory, const std::string& arguments, int width = 80,
       int height = 25)
      : TmuxPane(directory, Program(), arguments, width, height) {}
};

std::string PatchPrompt(const std::string& field = "") {
  return "Enter Patch Control File Name: " + field;
}
std::string OutputPrompt(const std::string& field = "") {
  return "Enter name of the binary output file: " + field;
}
const std::string kExitLine = "(Exit if only <CR>)";

std::string Usage() {
  return std::string("usage: parmpatch-") + (Routes() ? "i" : "e") + " [PATCHFILE OUTPUT]...";
}
std::string SeeTheManual() {
  return testing_support::SeeMoreLine(std::string("parmpatch-") + (Routes() ? "i" : "e"));
}

class InTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxAvailable()) << "tmux is needed for the terminal tests";
    std::filesystem::copy_file(std::filesystem::path(PARMPATCH_EXAMPLES_DIR) / ImageName(),
                               dir_ / ImageName());
  }
  // The banner and the first question, nothing else.
  void ExpectBannerAndFirstQuestion(const Pane& pane, const std::string& field = "") {
    auto lines = pane.Lines();
    EXPECT_EQ(lines[0].substr(0, 51), Title());
    EXPECT_EQ(lines[0].size(), 80u);
    for (int n = 2; n <= 23; ++n) EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)], "") << n;
    EXPECT_EQ(lines[23], TrimRight(PatchPrompt(field)));
    EXPECT_EQ(lines[24], kExitLine);
    EXPECT_EQ(pane.Intensity(1), std::string(80, 'H'));
  }
  TempDir dir_;
};

// A whole cycle: a lower-case name of a file that exists in lower case, the
// summary, the save, the banner again, and Enter to end.
TEST_F(InTmux, WholeCycleThenEnterEnds) {
  WriteFile(dir_ / "patch.txt", FullPatchFile());
  Pane pane(dir_.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  ExpectBannerAndFirstQuestion(pane);
  EXPECT_EQ(pane.Cursor(), std::make_pair(32, 24));

  // One typed character is echoed with a few bytes, not a redraw.
  std::string echoed =
      pane.Output([&] { pane.Type("p"); }, [&] { return pane.Line(24) == PatchPrompt("P"); });
  EXPECT_EQ(echoed, "P");

  pane.Type("atch.txt");
  pane.Key("Enter");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(OutputPrompt())));
  auto lines = pane.Lines();
  auto expected = FullSummaryLines();
  EXPECT_EQ(lines[0].substr(0, 51), Title());
  for (int n = 2; n <= 23; ++n)
    EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)], expected[static_cast<std::size_t>(n)]) << n;
  EXPECT_EQ(lines[24], kExitLine);
  EXPECT_EQ(pane.Cursor(), std::make_pair(39, 24));
  EXPECT_EQ(pane.Intensity(3), IdentityLineIntensity());
  std::string command(static_cast<std::size_t>(29), '.');  // "CMDT: 'Type ? for help\Enjoy'"
  command[22] = 'H';
  EXPECT_EQ(pane.Intensity(CommandLine()), command);

  pane.Type("out");
  pane.Key("Enter");
  ASSERT_TRUE(pane.WaitForLine(3, ""));
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  ExpectBannerAndFirstQuestion(pane);

  pane.Key("Enter");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
  // What the program showed stays; the shell prompt comes below it (the
  // pane scrolled by one line).
  EXPECT_EQ(pane.Line(23), TrimRight(PatchPrompt()));
  EXPECT_EQ(pane.Line(24), kExitLine);
  EXPECT_EQ(pane.Cursor(), std::make_pair(1, 25));

  // The saved image is the one automatic mode saves from the same file.
  auto automatic = testing_support::RunProcess(Program(), {"patch.txt", "auto"}, dir_.path());
  ASSERT_EQ(automatic.exit_code, 0) << automatic.err;
  auto saved = ReadFile(dir_ / "OUT.BIN");
  EXPECT_EQ(saved.size(), 32768u);
  EXPECT_EQ(saved, ReadFile(dir_ / "auto.bin"));
}

// Automatic mode on a terminal shows what the screen model holds, cell for
// cell, with its intensity: the banner of exactly 80 characters in high
// intensity (the model wraps at once, so the line end after it leaves an
// empty line), the rest in low intensity, a patch control file's name with a
// line feed in it (the model keeps the column below it), and an error block
// whose line runs on past column 80.
TEST_F(InTmux, AutomaticModeOnATerminalShowsTheScreenModel) {
  const std::string faulty_name = "BAD\nP.TXT";
  const std::string faulty = "PA99=1" + std::string(94, 'x') + "\r\n";
  auto write_files = [&](const std::filesystem::path& directory) {
    WriteFile(directory / "GOOD.TXT", "MYID=QX1TTY\r\n");
    WriteFile(directory / faulty_name, faulty);
  };
  write_files(dir_.path());
  platform::Screen model;
  {
    TempDir elsewhere;
    std::filesystem::copy_file(dir_ / ImageName(), elsewhere / ImageName());
    write_files(elsewhere.path());
    testing_support::ChangeDirectory into(elsewhere.path());
    testing_support::InProcessResult run =
        testing_support::RunInProcess({"GOOD.TXT", "OUT1", faulty_name, "OUT2"});
    ASSERT_EQ(run.exit_code, 52);
    model = run.screen;
  }
  ASSERT_EQ(testing_support::ScreenLine(model, 2).substr(0, 51), Title());

  Pane pane(dir_.path(), "GOOD.TXT OUT1 $'BAD\\nP.TXT' OUT2");
  EXPECT_EQ(pane.ExitCode(), 52);
  pane.ExpectTerminalAsBefore();
  auto lines = pane.Lines();
  for (int n = 1; n <= 25; ++n) {
    SCOPED_TRACE("line " + std::to_string(n));
    std::string shown = testing_support::ScreenLine(model, n);
    EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)], shown) << pane.Dump();
    EXPECT_EQ(pane.Intensity(n), testing_support::IntensityLine(model, n).substr(0, shown.size()));
  }
  EXPECT_EQ(pane.Cursor(), std::make_pair(model.column, model.line));
}

// What a user meets first, whichever build runs (also the Windows programs
// under Wine, whose console the pane shows): the start screen, a name typed
// with keys that are refused (a function key, a character outside ASCII) and
// a cursor key (0 and its scan code, 75: a K), the summary with its values in
// high intensity, the save, Enter alone to end; and Ctrl-C.
TEST_F(InTmux, StartScreenKeysSummaryAndBothEnds) {
  WriteFile(dir_ / "patchk.txt", FullPatchFile());
  {
    Pane pane(dir_.path(), "");
    ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
    ExpectBannerAndFirstQuestion(pane);
    pane.Type("patch");
    pane.Key("F1");
    pane.Key("F11");  // 0 and 133, both refused
    pane.Key("F12");  // 0 and 134
    pane.Type("\u00e4");
    pane.Key("Left");
    pane.Type(".txt");
    ASSERT_TRUE(pane.WaitForLine(24, PatchPrompt("PATCHK.TXT")));
    pane.Key("Enter");
    ASSERT_TRUE(pane.WaitForLine(24, TrimRight(OutputPrompt())));
    auto lines = pane.Lines();
    auto expected = FullSummaryLines();
    for (int n = 2; n <= 23; ++n)
      EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)], expected[static_cast<std::size_t>(n)]) << n;
    EXPECT_EQ(pane.Intensity(3), IdentityLineIntensity());
    pane.Answer("out");
    ASSERT_TRUE(pane.WaitForLine(3, ""));
    ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
    ExpectBannerAndFirstQuestion(pane);
    pane.Key("Enter");
    EXPECT_EQ(pane.ExitCode(), 0);
    pane.ExpectTerminalAsBefore();
    EXPECT_EQ(ReadFile(dir_ / "OUT.BIN").size(), 32768u);
  }
  TempDir other;
  std::filesystem::copy_file(dir_ / ImageName(), other / ImageName());
  Pane pane(other.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pane.Type("ab");
  ASSERT_TRUE(pane.WaitForLine(24, PatchPrompt("AB")));
  pane.Key("C-c");
  EXPECT_EQ(pane.ExitCode(), 255);
  pane.ExpectTerminalAsBefore();
  EXPECT_EQ(pane.Line(23), PatchPrompt("AB^C"));
}

TEST_F(InTmux, MissingNameRingsAndAsksAgain) {
  WriteFile(dir_ / "patch.txt", "ALIA=HILL\r\n");
  Pane pane(dir_.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pane.Type("nofile");
  ASSERT_TRUE(pane.WaitForLine(24, PatchPrompt("NOFILE")));
  std::string answer = pane.Output([&] { pane.Key("Enter"); },
                                   [&] {
                                     return pane.Line(24) == TrimRight(PatchPrompt()) &&
                                            pane.Cursor() == std::make_pair(32, 24);
                                   });
  EXPECT_NE(answer.find('\a'), std::string::npos) << "no bell";
  ExpectBannerAndFirstQuestion(pane);

  pane.Type("patch.txt");
  pane.Key("Enter");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(OutputPrompt())));
  EXPECT_EQ(pane.Line(3), "Ident: HILL    Call:   SSID: 0");
  pane.Key("Enter");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
}

// A FAT file system (a USB stick, an SD card) cannot store a mode or an
// owner: the save onto it goes on and gives the bytes saved elsewhere.
TEST_F(InTmux, ASaveOntoFatGivesTheSameBytesAsElsewhere) {
  testing_support::FatMount fat(dir_ / "FAT");
  if (!fat.mounted()) GTEST_SKIP() << fat.reason();
  WriteFile(dir_ / "patch.txt", FullPatchFile());
  Pane pane(dir_.path(), "");
  for (const char* output : {"fat\\out", "out"}) {
    SCOPED_TRACE(output);
    ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
    pane.Answer("patch.txt");
    ASSERT_TRUE(pane.WaitForLine(24, TrimRight(OutputPrompt())));
    pane.Answer(output);
  }
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pane.Key("Enter");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
  auto saved = ReadFile(dir_ / "OUT.BIN");
  EXPECT_EQ(saved.size(), 32768u);
  EXPECT_EQ(ReadFile(dir_ / "FAT" / "OUT.BIN"), saved);
}

// The terminal's keys: Backspace, a cursor key and a function key, a lone
// Escape; then Ctrl-C is Ctrl-Break.
// A screen that waits for a key sends nothing to the terminal: the wait
// looks at the window's size several times a second, and a look must not
// draw the screen again (a console in a terminal, as Wine's, would send it
// each time).
TEST_F(InTmux, AScreenThatWaitsSendsNothing) {
  Pane pane(dir_.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pane.Type("ab");
  ASSERT_TRUE(pane.WaitForLine(24, PatchPrompt("AB")));
  const auto path = dir_ / "waiting.bytes";
  pane.Tmux("pipe-pane -O -t run " + ShellQuote("cat > " + ShellQuote(path.string())));
  auto size = [&] {
    std::error_code missing;
    auto bytes = std::filesystem::file_size(path, missing);
    return missing ? 0 : bytes;
  };
  // Many looks at the window's size fall into this time.
  EXPECT_FALSE(testing_support::Eventually([&] { return size() > 0; }, std::chrono::seconds(2)))
      << size() << " bytes sent while waiting";
  pane.Key("C-c");
  EXPECT_EQ(pane.ExitCode(), 255);
}

TEST_F(InTmux, KeysThenCtrlCBreaks) {
  Pane pane(dir_.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pane.Type("ab");
  pane.Key("BSpace");
  pane.Key("Up");
  pane.Key("F7");
  pane.Key("Escape");
  pane.Key("Home");
  ASSERT_TRUE(pane.WaitForLine(24, PatchPrompt("AHAG")));
  pane.Key("C-c");
  EXPECT_EQ(pane.ExitCode(), 255);
  pane.ExpectTerminalAsBefore();
  EXPECT_EQ(pane.Line(23), PatchPrompt("AHAG^C"));
}

// Escape, then "[A" after a pause longer than the program's wait for the
// rest of a key sequence: the Escape key alone (the bell), then "[" (the
// bell) and A, not the cursor-up key's H.
TEST_F(InTmux, EscapeThenAPauseIsTheEscapeKeyAlone) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  // The program's wait, written down apart from the program's constant: a
  // wait made longer must not lengthen the test's pause with it.
  constexpr auto kSequenceWait = std::chrono::milliseconds(100);
  // The one place where time itself is the input. Counted from the moment
  // the program has read the Escape: longer than its wait, with room for a
  // busy machine to let the program see the wait run out before "[A" comes,
  // and far shorter than a wait made ten times longer.
  constexpr auto kPause = 2 * kSequenceWait;
  Pane pane(dir_.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  std::string bytes = pane.Output(
      [&] {
        long long before = testing_support::IoCount(pid, "rchar:");
        pane.Key("Escape");
        ASSERT_TRUE(testing_support::Eventually(
            [&] { return testing_support::IoCount(pid, "rchar:") > before; }));
        std::this_thread::sleep_for(kPause);
        pane.Type("[A");
      },
      [&] { return pane.Line(24) != TrimRight(PatchPrompt()); });
  EXPECT_EQ(pane.Line(24), PatchPrompt("A"));
  EXPECT_EQ(bytes, "\a\aA");
  pane.Key("C-c");
  EXPECT_EQ(pane.ExitCode(), 255);
}

// The bytes each key brings to the terminal. A refused key rings the bell
// alone; Escape followed at once by a letter (as terminals send Alt+letter)
// is Escape, refused, and then the letter; a UTF-8 character is one key and
// one bell. Each refused key is followed by a letter, whose echo shows that
// the program has read both.
TEST_F(InTmux, EachKeyBringsItsOwnBytes) {
  Pane pane(dir_.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  struct Step {
    const char* name;
    std::string keys;  // tmux key names; -l and the text: typed as it stands
    std::string field;
    std::string bytes;
  };
  const std::vector<Step> steps = {
      {"a letter", "-l a", "A", "A"},
      {"Backspace", "BSpace", "", "\b \b"},
      {"a refused key", "-l *b", "B", "\aB"},
      {"Escape, then a letter at once", "Escape x", "BX", "\aX"},
      {"three Escapes, then a letter", "Escape Escape Escape y", "BXY", "\a\a\aY"},
      {"a two-byte UTF-8 character",
       "-l \xc3\xa4"
       "c",
       "BXYC", "\aC"},
      {"a three-byte UTF-8 character",
       "-l \xe2\x82\xac"
       "d",
       "BXYCD", "\aD"},
      // The terminal's signal keys are keys like any other: Ctrl-Z suspends
      // nothing and Ctrl-\ ends nothing.
      {"Ctrl-Z",
       "-l \x1a"
       "e",
       "BXYCDE", "\aE"},
      {"Ctrl-\\",
       "-l \x1c"
       "f",
       "BXYCDEF", "\aF"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::string bytes = pane.Output(
        [&] {
          if (step.keys.rfind("-l ", 0) == 0) {
            pane.Type(step.keys.substr(3));
          } else {
            pane.Key(step.keys);
          }
        },
        [&] { return pane.Line(24) == TrimRight(PatchPrompt(step.field)); });
    EXPECT_EQ(bytes, step.bytes);
  }
  EXPECT_EQ(pane.Line(24), PatchPrompt("BXYCDEF"));
  pane.Key("C-c");
  EXPECT_EQ(pane.ExitCode(), 255);
}

// Keypad Enter in application keypad mode (the terminal sends ESC O M) is
// Enter.
TEST_F(InTmux, KeypadEnterIsEnter) {
  WriteFile(dir_ / "patch.txt", "ALIA=HILL\r\n");
  TmuxPane pane(
      dir_.path(), Program(),
      testing_support::RunLine{"printf '\\033='; " + ShellQuote(Program().string()) + "; code=$?"});
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pane.Type("patch.txt");
  pane.Key("KPEnter");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(OutputPrompt())));
  EXPECT_EQ(pane.Line(3), "Ident: HILL    Call:   SSID: 0");
  pane.Key("KPEnter");
  EXPECT_EQ(pane.ExitCode(), 0);
}

// Ended by a signal, by an error block or by a failed read: the terminal is
// restored all the same, and what the program wrote last stays visible.
TEST_F(InTmux, EveryOtherEndRestoresTheTerminal) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  struct Case {
    const char* name;
    int signal_number;  // 0: the file typed at the question ends it
    std::string typed;
    int exit_code;
    std::string shown;  // a line the pane shows afterwards
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, "", 143, TrimRight(PatchPrompt())},
      {"SIGHUP", SIGHUP, "", 129, TrimRight(PatchPrompt())},
      {"error block", 0, "bad.txt", 52, "PA34=1"},
      // Reading the program's own memory at offset 0 fails (EIO).
      {"Runtime error", 0, "mem", 5, "Runtime error 005 at 0004:0330."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::copy_file(dir_ / ImageName(), dir / ImageName());
    WriteFile(dir / "bad.txt", "ALIA=HILL\r\nPA34=1\r\n");
    std::filesystem::create_symlink("/proc/self/mem", dir / "MEM");
    Pane pane(dir.path(), "");
    ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
    if (c.signal_number != 0) {
      pid_t pid = pane.ProgramPid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(::kill(pid, c.signal_number), 0);
    } else {
      pane.Type(c.typed);
      pane.Key("Enter");
    }
    EXPECT_EQ(pane.ExitCode(), c.exit_code);
    pane.ExpectTerminalAsBefore();
    auto lines = pane.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.shown), lines.end()) << pane.Dump();
  }
}

// The screen each end leaves: what the program wrote last stands where the
// program put it. A line end follows only when the cursor's line holds
// something from the cursor on, or a line below it does; then the shell's
// prompt comes on a fresh line below everything.
TEST_F(InTmux, EachEndLeavesTheScreenWhereTheProgramPutIt) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  struct Case {
    const char* name;
    std::string typed;      // typed, then Enter
    std::string key;        // or this key
    int signal_number = 0;  // or this signal
    int exit_code;
    std::map<int, std::string> lines;  // every other line is empty
    bool without_signon = false;       // the image is not this release
  };
  const std::string interrupted = PatchPrompt("^C");
  const std::string not_found =
      "Signon '" + std::string(testing_support::ThisProfile().signon) + "' not found !";
  const std::vector<Case> cases = {
      {"empty answer", "", "", 0, 0, {{23, TrimRight(PatchPrompt())}, {24, kExitLine}}},
      {"error block",
       "bad.txt",
       "",
       0,
       52,
       {{19, "Error detected number after 'PA'is wrong in the following line:"},
        {21, "PA99=1"},
        {24, "Program haltet"}}},
      {"Ctrl-C", "", "C-c", 0, 255, {{23, interrupted}, {24, kExitLine}}},
      {"Runtime error",
       "mem",
       "",
       0,
       5,
       {{23, "reading: MEM"}, {24, "Runtime error 005 at 0004:0330."}}},
      {"SIGTERM", "", "", SIGTERM, 143, {{23, TrimRight(PatchPrompt())}, {24, kExitLine}}},
      {"signon not found", "", "", 0, 65, {{23, "reading: " + ImageName()}, {24, not_found}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.without_signon) {
      WriteFile(dir / ImageName(), std::string(32768, '\0'));
    } else {
      std::filesystem::copy_file(dir_ / ImageName(), dir / ImageName());
    }
    WriteFile(dir / "bad.txt", "ALIA=HILL\r\nPA99=1\r\n");
    std::filesystem::create_symlink("/proc/self/mem", dir / "MEM");
    Pane pane(dir.path(), "");
    if (!c.without_signon) {  // otherwise it ends by itself
      ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
      if (c.signal_number != 0) {
        pid_t pid = pane.ProgramPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, c.signal_number), 0);
      } else if (!c.key.empty()) {
        pane.Key(c.key);
      } else {
        pane.Answer(c.typed);
      }
    }
    EXPECT_EQ(pane.ExitCode(), c.exit_code);
    pane.ExpectTerminalAsBefore();
    std::vector<std::string> expected(25);
    for (const auto& [line, text] : c.lines) expected[static_cast<std::size_t>(line - 1)] = text;
    EXPECT_EQ(pane.Lines(), expected) << pane.Dump();
    EXPECT_EQ(pane.Cursor(), std::make_pair(1, 25));
  }
}

// A resize. Below 80x25 the terminal is cleared and shows one line saying
// what the program needs; keys typed meanwhile are read as usual. Back at
// 80x25 the whole screen is drawn again from what the program holds.
// The progress lines are on the terminal while the file operation waits: a
// patch control file that is a pipe whose writer has not written yet.
TEST_F(InTmux, TheReadingLineShowsWhileThePatchFileIsSlow) {
  ASSERT_EQ(::mkfifo((dir_ / "SLOW.TXT").c_str(), 0600), 0);
  Pane pane(dir_.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pane.Answer("slow.txt");
  // The writer opens once the program has opened its end, and writes nothing.
  int writer = -1;
  ASSERT_TRUE(testing_support::Eventually([&] {
    writer = ::open((dir_ / "SLOW.TXT").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0;
  })) << pane.Dump();
  EXPECT_TRUE(pane.WaitForLine(24, "reading: SLOW.TXT"));
  EXPECT_EQ(pane.Line(25), "");
  const std::string patch = "ALIA=SLOW\r\n";
  EXPECT_EQ(::write(writer, patch.data(), patch.size()), static_cast<ssize_t>(patch.size()));
  ::close(writer);
  EXPECT_TRUE(pane.WaitForLine(24, TrimRight(OutputPrompt())));
  EXPECT_EQ(pane.Line(3), "Ident: SLOW    Call:   SSID: 0");
  pane.Key("Enter");
  EXPECT_EQ(pane.ExitCode(), 0);
}

// Ctrl-C while automatic mode waits in a read that nothing else ends (a
// patch control file that is a FIFO whose writer writes nothing): "^C" once
// and a line end, exit 255, no temporary file left.
TEST_F(InTmux, CtrlCEndsAnAutomaticRunThatWaits) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  testing_support::SilentFifo fifo(dir_ / "EMPTY.TXT");
  ASSERT_TRUE(fifo.Held());
  Pane pane(dir_.path(), "EMPTY.TXT OUT");
  pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(testing_support::Eventually([&] {
    return testing_support::HasOpen(pid, dir_ / "EMPTY.TXT") &&
           testing_support::ProcessState(pid) == 'S';
  })) << pane.Dump();
  pane.Key("C-c");
  int exit_code = pane.ExitCodeWithin(std::chrono::seconds(10));
  if (exit_code == -1) ::kill(pid, SIGKILL);
  fifo.Close();
  EXPECT_EQ(exit_code, 255) << pane.Dump();
  pane.ExpectTerminalAsBefore();
  auto lines = pane.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "^C"), 1) << pane.Dump();
  auto [column, line] = pane.Cursor();
  EXPECT_EQ(column, 1);
  EXPECT_TRUE(line > 1 && pane.Line(line - 1) == "^C") << pane.Dump();
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// Interactive mode waiting in a read that nothing else ends (the answer to
// the first question a FIFO whose writer writes nothing yet), whichever build
// runs (the Windows programs under Wine too): keys typed meanwhile are kept
// for the next question, and a Ctrl-C typed meanwhile ends the run ("^C"
// once, 255, the terminal as before, no temporary file left).
TEST_F(InTmux, KeysDuringAReadThatWaitsAreKeptAndCtrlCEndsIt) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  struct Case {
    const char* name;
    std::string typed;  // during the wait, after "x" and Backspace
    bool ctrl_c;        // then Ctrl-C; otherwise the writer writes the file
    int exit_code;
  };
  const Case cases[] = {
      {"Ctrl-C", "ab", true, 255},
      {"the output name typed ahead", "out\r", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::copy_file(dir_ / ImageName(), dir / ImageName());
    testing_support::SilentFifo fifo(dir / "EMPTY.TXT");
    ASSERT_TRUE(fifo.Held());
    Pane pane(dir.path(), "");
    ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
    pid_t pid = pane.ProgramPid();
    ASSERT_GT(pid, 0);
    pane.Answer("empty.txt");
    ASSERT_TRUE(testing_support::Eventually([&] {
      return testing_support::HasOpen(pid, dir / "EMPTY.TXT") &&
             testing_support::ProcessState(pid) == 'S';
    })) << pane.Dump();
    ASSERT_TRUE(pane.WaitForLine(24, "reading: EMPTY.TXT")) << pane.Dump();
    pane.Type("x");
    pane.Key("BSpace");
    pane.Type(c.typed);
    if (c.ctrl_c) {
      pane.Key("C-c");
    } else {
      EXPECT_TRUE(fifo.WriteAndClose("ALIA=AHEAD\r\n"));
      EXPECT_TRUE(testing_support::Eventually([&] {
        return std::filesystem::exists(dir / "OUT.BIN") &&
               std::filesystem::file_size(dir / "OUT.BIN") == 32768;
      })) << pane.Dump();
      EXPECT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt()))) << pane.Dump();
      pane.Key("Enter");
    }
    int exit_code = pane.ExitCodeWithin(std::chrono::seconds(10));
    if (exit_code == -1) ::kill(pid, SIGKILL);
    fifo.Close();
    EXPECT_EQ(exit_code, c.exit_code) << pane.Dump();
    pane.ExpectTerminalAsBefore();
    int carets = 0;
    for (const std::string& line : pane.Lines()) {
      for (auto at = line.find("^C"); at != std::string::npos; at = line.find("^C", at + 1))
        ++carets;
    }
    EXPECT_EQ(carets, c.ctrl_c ? 1 : 0) << pane.Dump();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

// The Windows programs under Wine leave the console's modes (CONIN$'s and
// CONOUT$'s, shared with the shell that started them) as they found them, on
// every way out of interactive mode and of automatic mode. console-modes.exe
// (the Windows build's) runs the program in its own console and notes the
// modes before and after it; the modes before are the console's defaults
// (line input, echo and processed input on), which screen mode turns off.
TEST_F(InTmux, TheConsoleModesAreAsBeforeOnEveryWayOut) {
  namespace fs = std::filesystem;
  const char* programs = std::getenv("PARMPATCH_TEST_PROGRAMS");
  const fs::path runner =
      programs != nullptr ? fs::path(programs) / "console-modes.exe" : fs::path();
  if (!testing_support::ThroughRunner() || !fs::exists(runner))
    GTEST_SKIP() << "the Windows console's modes: run under Wine from scripts/windows, with "
                    "console-modes.exe in PARMPATCH_TEST_PROGRAMS";
  // The program as Windows names it (Wine's Z: is /), for CreateProcess.
  std::string windows_program = "Z:" + fs::canonical(Program()).string();
  std::replace(windows_program.begin(), windows_program.end(), '/', '\\');
  // The program's own process (the runner's child), once it runs.
  auto program_pid = [&] {
    pid_t found = -1;
    testing_support::Eventually([&] {
      for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream command_line(entry.path() / "cmdline");
        std::string first;
        std::getline(command_line, first, '\0');
        if (first == windows_program) {
          found = std::atoi(entry.path().filename().c_str());
          return true;
        }
      }
      return false;
    });
    return found;
  };
  // Ctrl-C once the program waits in its read of the FIFO.
  auto ctrl_c_in_the_read = [&](const TmuxPane& pane, const fs::path& dir) {
    pid_t pid = program_pid();
    ASSERT_GT(pid, 0) << pane.Dump();
    ASSERT_TRUE(testing_support::Eventually([&] {
      return testing_support::HasOpen(pid, dir / "EMPTY.TXT") &&
             testing_support::ProcessState(pid) == 'S';
    })) << pane.Dump();
    pane.Key("C-c");
  };
  auto at_question = [](const TmuxPane& pane) {
    ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  };
  struct Case {
    const char* name;
    std::string arguments;
    std::function<void(const TmuxPane&, const fs::path&)> act;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {"Enter alone", "",
       [&](const TmuxPane& pane, const fs::path&) {
         at_question(pane);
         pane.Key("Enter");
       },
       0},
      {"a save, then Enter", "",
       [&](const TmuxPane& pane, const fs::path&) {
         at_question(pane);
         pane.Answer("patch.txt");
         ASSERT_TRUE(pane.WaitForLine(24, TrimRight(OutputPrompt())));
         pane.Answer("out");
         ASSERT_TRUE(pane.WaitForLine(3, ""));
         at_question(pane);
         pane.Key("Enter");
       },
       0},
      {"Ctrl-C at a question", "",
       [&](const TmuxPane& pane, const fs::path&) {
         at_question(pane);
         pane.Key("C-c");
       },
       255},
      {"Ctrl-C during a read that waits", "",
       [&](const TmuxPane& pane, const fs::path& dir) {
         at_question(pane);
         pane.Answer("empty.txt");
         ASSERT_TRUE(pane.WaitForLine(24, "reading: EMPTY.TXT"));
         ctrl_c_in_the_read(pane, dir);
       },
       255},
      {"an error block", "",
       [&](const TmuxPane& pane, const fs::path&) {
         at_question(pane);
         pane.Answer("bad.txt");
       },
       52},
      {"automatic mode", "patch.txt OUT", [](const TmuxPane&, const fs::path&) {}, 0},
      {"automatic mode, Ctrl-C during a read that waits", "EMPTY.TXT OUT", ctrl_c_in_the_read, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::copy_file(dir_ / ImageName(), dir / ImageName());
    WriteFile(dir / "patch.txt", FullPatchFile());
    WriteFile(dir / "bad.txt", "ALIA=HILL\r\nPA99=1\r\n");
    testing_support::SilentFifo fifo(dir / "EMPTY.TXT");
    ASSERT_TRUE(fifo.Held());
    TmuxPane pane(
        dir.path(), runner,
        testing_support::RunLine{testing_support::CommandFor(runner) + " MODES.TXT " +
                                 ShellQuote(windows_program) + " " + c.arguments + "; code=$?"});
    c.act(pane, dir.path());
    int exit_code = pane.ExitCodeWithin(std::chrono::seconds(20));
    if (exit_code == -1) {
      if (pid_t pid = program_pid(); pid > 0) ::kill(pid, SIGKILL);
    }
    fifo.Close();
    EXPECT_EQ(exit_code, c.exit_code) << pane.Dump();
    auto modes = SplitLines(testing_support::ReadText(dir / "MODES.TXT"));
    ASSERT_EQ(modes.size(), 2u) << testing_support::ReadText(dir / "MODES.TXT");
    ASSERT_TRUE(modes[0].starts_with("before input ")) << modes[0];
    // What screen mode turns off is on before (ENABLE_PROCESSED_INPUT,
    // ENABLE_LINE_INPUT, ENABLE_ECHO_INPUT), or the comparison would show
    // nothing.
    EXPECT_EQ(std::stoul(modes[0].substr(13), nullptr, 16) & 0x7, 0x7u) << modes[0];
    EXPECT_EQ("after" + modes[0].substr(6), modes[1]);
  }
}

TEST_F(InTmux, AResizeIsRedrawnAndLosesNoKey) {
  WriteFile(dir_ / "patch.txt", FullPatchFile());
  Pane pane(dir_.path(), "");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(PatchPrompt())));
  pane.Answer("patch.txt");
  ASSERT_TRUE(pane.WaitForLine(24, TrimRight(OutputPrompt())));
  pane.Type("ou");
  ASSERT_TRUE(pane.WaitForLine(24, OutputPrompt("OU")));
  auto screen = [&] {
    std::vector<std::string> shown = pane.Lines();
    for (int n = 1; n <= 25; ++n) shown.push_back(pane.Intensity(n));
    return shown;
  };
  const std::vector<std::string> before = screen();
  const auto cursor = pane.Cursor();
  auto waiting = [&] {
    auto lines = pane.Lines();
    return lines[0].find("80x25") != std::string::npos &&
           std::all_of(lines.begin() + 1, lines.end(),
                       [](const std::string& l) { return l.empty(); });
  };

  pane.Resize(70, 20);
  ASSERT_TRUE(testing_support::Eventually(waiting)) << pane.Dump();
  EXPECT_LE(pane.Line(1).size(), 70u);
  pane.Resize(80, 25);
  ASSERT_TRUE(testing_support::Eventually([&] { return screen() == before; })) << pane.Dump();
  EXPECT_EQ(pane.Cursor(), cursor);

  // Typed while too small: read as usual, so the image is saved then.
  pane.Resize(70, 20);
  ASSERT_TRUE(testing_support::Eventually(waiting)) << pane.Dump();
  pane.Answer("t");
  EXPECT_TRUE(testing_support::Eventually([&] {
    return std::filesystem::exists(dir_ / "OUT.BIN") &&
           std::filesystem::file_size(dir_ / "OUT.BIN") == 32768;
  }));
  EXPECT_TRUE(waiting()) << pane.Dump();
  pane.Resize(80, 25);
  ASSERT_TRUE(testing_support::Eventually([&] {
    return pane.Line(1).substr(0, 51) == Title() && pane.Line(24) == TrimRight(PatchPrompt());
  })) << pane.Dump();
  ExpectBannerAndFirstQuestion(pane);
  EXPECT_EQ(pane.Cursor(), std::make_pair(32, 24));
  pane.Key("Enter");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
}

// Interactive mode refused, before anything is drawn: one line saying why,
// the usage and where to read more, and exit 64.
TEST_F(InTmux, RefusedWithOneLineWhenTheTerminalWillNotDo) {
  struct Case {
    const char* name;
    int width;
    int height;
    std::string redirect;
    std::vector<std::string> says;
    // A terminal too small gets the refusal in lines that fit it, broken at
    // blanks; the other one line, which the terminal may wrap.
    bool broken_at_blanks;
  };
  const std::vector<Case> cases = {
      {"70 columns",
       70,
       25,
       "",
       {"at least 80 columns and 25 lines", "70 columns and 25 lines"},
       true},
      {"24 lines",
       80,
       24,
       "",
       {"at least 80 columns and 25 lines", "80 columns and 24 lines"},
       true},
      {"60x20", 60, 20, "", {"at least 80 columns and 25 lines", "60 columns and 20 lines"}, true},
      {"no terminal on standard input",
       80,
       25,
       "< /dev/null",
       {"needs a terminal on standard input", "automatic mode"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::copy_file(dir_ / ImageName(), dir / ImageName());
    Pane pane(dir.path(), c.redirect, c.width, c.height);
    EXPECT_EQ(pane.ExitCode(), 64);
    pane.ExpectTerminalAsBefore();
    // The terminal's own wraps joined: each line as the program ended it.
    auto joined = SplitLines(pane.Tmux("capture-pane -p -J -t run").out);
    while (!joined.empty() && TrimRight(joined.back()).empty()) joined.pop_back();
    auto usage = std::find_if(joined.begin(), joined.end(),
                              [](const std::string& line) { return TrimRight(line) == Usage(); });
    ASSERT_NE(usage, joined.end()) << pane.Dump();
    ASSERT_EQ(joined.end() - usage, 2) << pane.Dump();
    EXPECT_EQ(TrimRight(*(usage + 1)), SeeTheManual());
    std::string reason;
    for (auto line = joined.begin(); line != usage; ++line) {
      std::string text = TrimRight(*line);
      if (c.broken_at_blanks) {
        EXPECT_LE(text.size(), static_cast<std::size_t>(c.width)) << pane.Dump();
        if (!reason.empty()) reason += ' ';
      }
      // A console that ends a long line itself (Wine's, in a Unix terminal)
      // shows the one line of a reason that is not broken as two.
      reason += text;
    }
    for (const std::string& text : c.says)
      EXPECT_NE(reason.find(text), std::string::npos) << reason;
  }
  // Without any terminal, as from cron.
  auto run = testing_support::RunProcess(Program(), {}, dir_.path());
  EXPECT_EQ(run.exit_code, 64);
  EXPECT_NE(run.err.find("automatic mode"), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("\n" + Usage() + "\n" + SeeTheManual() + "\n")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
}

}  // namespace

namespace {

// --help and --version as the only argument answer in a terminal too, as
// text, instead of opening the screen of interactive mode.
TEST_F(InTmux, HelpAndVersionAnswerWithoutTheScreen) {
  const std::string name = std::string("parmpatch-") + (Routes() ? "i" : "e");
  struct Case {
    std::string argument;
    std::string first_line;
    std::string last_line;
  };
  const std::vector<Case> cases = {
      {"--help", Usage(), SeeTheManual()},
      {"--version", name + " (parmpatch) 3.2.2",
       "There is NO WARRANTY, to the extent permitted by law."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir dir;  // a pane of its own, as every case of a table has
    std::filesystem::copy_file(dir_ / ImageName(), dir / ImageName());
    Pane pane(dir.path(), c.argument);
    EXPECT_EQ(pane.ExitCode(), 0) << pane.Dump();
    pane.ExpectTerminalAsBefore();
    std::vector<std::string> lines;
    EXPECT_TRUE(testing_support::Eventually([&] {
      lines = pane.Lines();
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      return !lines.empty() && lines.back() == c.last_line;
    })) << pane.Dump();
    ASSERT_GE(lines.size(), 2u) << pane.Dump();
    EXPECT_EQ(lines.front(), c.first_line) << pane.Dump();
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("Enter Patch Control File Name"), std::string::npos) << pane.Dump();
    }
  }
}

}  // namespace
