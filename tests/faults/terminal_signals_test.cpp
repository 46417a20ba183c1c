// Signals and waits in a real terminal (a tmux pane of 80x25 on a private
// tmux server): Ctrl-C and SIGTERM end a save or a read that waits, at once
// and with the terminal restored; keys typed during such a wait are kept for
// the next question; SIGTSTP gives the terminal back before the program
// stops, and `fg` (or SIGCONT after a SIGSTOP) brings back raw mode and the
// whole screen; the other
// signals that end the process, a crash among them, restore the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/terminal_fixture.h"
#include "tests/support/process.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::WriteFile;

using testing_support::Eventually;
using testing_support::HasOpen;
using testing_support::ProcessState;

// parmpatch-i in a pane of the shared helper, started by a run line that sets
// $code (for job control).
class Pane : public testing_support::TmuxPane {
 public:
  Pane(const fs::path& directory, const std::string& run_line)
      : TmuxPane(directory, testing_support::ProgramI(), testing_support::RunLine{run_line}) {}

  static std::string Program() {
    return testing_support::ShellQuote(testing_support::ProgramI().string());
  }
  bool Shows(int line, const std::string& text) const { return WaitForLine(line, text); }
};

const std::string kPatchPrompt = "Enter Patch Control File Name:";
const std::string kOutputPrompt = "Enter name of the binary output file:";
const std::string kExitLine = "(Exit if only <CR>)";
const std::string kRun = Pane::Program() + "; code=$?";

// The first question with "P.T" typed, and nothing else: the whole screen.
void ExpectTheQuestionDrawnWhole(const Pane& pane) {
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt + " P.T"));
  std::vector<std::string> lines = pane.Lines();
  EXPECT_EQ(lines[0].substr(0, 51), "***** Parameter Patch Program for Korvix 1.22i ****");
  for (int n = 2; n <= 23; ++n) EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)], "") << n;
  EXPECT_EQ(lines[24], kExitLine);
}

// The program sleeps in a wait with the named file open.
bool WaitsWithOpen(pid_t pid, const fs::path& file) {
  return ProcessState(pid) == 'S' && HasOpen(pid, file);
}

// Fills a FIFO through a descriptor that also reads it (so the program finds
// a reader) until it takes nothing more.
int FullFifo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) return -1;
  int descriptor = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
  std::string block(4096, 'f');
  while (::write(descriptor, block.data(), block.size()) > 0) {
  }
  return descriptor;
}

class TerminalSignals : public terminal_fault_tests::TerminalTest {
 protected:
  void SetUp() override { Prepare(31); }
};

// How many times the text stands on the screen.
int TimesShown(const Pane& pane, const std::string& text) {
  int times = 0;
  for (const std::string& line : pane.Lines()) {
    for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
      ++times;
    }
  }
  return times;
}

// A save into a FIFO that nobody empties, a patch control file from a FIFO
// that nobody writes or one that never ends, in interactive and automatic
// mode: Ctrl-C (255), SIGTERM (143) and SIGHUP (129) end it at once, the
// terminal as it was. Ctrl-C shows one "^C" and a line end: in automatic
// mode the terminal (cooked, ECHOCTL) echoes the "^C" itself, and only a
// SIGINT from another process needs the program's own.
TEST_F(TerminalSignals, CtrlCAndSigtermEndAWaitAtOnce) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  enum class Ending { kCtrlC, kSigint, kSigterm, kSighup };
  struct Case {
    const char* name;
    std::string arguments;  // empty: interactive
    std::string answers;    // typed at the questions, each ended by Enter
    const char* waits_on;   // the FIFO (or the link to /dev/zero)
    bool save;              // the program writes it (else reads it)
    Ending ending;
    int exit_code;
  };
  const Case cases[] = {
      {"interactive, the save waits, Ctrl-C", "", "p.txt full", "FULL.BIN", true, Ending::kCtrlC,
       255},
      {"interactive, the save waits, SIGTERM", "", "p.txt full", "FULL.BIN", true, Ending::kSigterm,
       143},
      {"interactive, the patch file waits, Ctrl-C", "", "empty.txt", "EMPTY.TXT", false,
       Ending::kCtrlC, 255},
      {"automatic, the save waits, Ctrl-C", " p.txt FULL", "", "FULL.bin", true, Ending::kCtrlC,
       255},
      {"automatic, the patch file waits, Ctrl-C", " EMPTY.TXT OUT", "", "EMPTY.TXT", false,
       Ending::kCtrlC, 255},
      {"automatic, the patch file waits, SIGINT from another process", " EMPTY.TXT OUT", "",
       "EMPTY.TXT", false, Ending::kSigint, 255},
      {"automatic, the patch file waits, SIGHUP", " EMPTY.TXT OUT", "", "EMPTY.TXT", false,
       Ending::kSighup, 129},
      {"interactive, a patch file that never ends, Ctrl-C", "", "zero.txt", "ZERO.TXT", false,
       Ending::kCtrlC, 255},
  };
  // The end comes at once; a program deaf to it fails here, not at the
  // test's time limit.
  constexpr auto kAtOnce = std::chrono::seconds(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    fs::copy_file(dir_ / "KX122I.BIN", dir / "KX122I.BIN");
    fs::copy_file(dir_ / "p.txt", dir / "p.txt");
    int full = -1;
    if (c.save) {
      full = FullFifo(dir / c.waits_on);
      ASSERT_GE(full, 0);
    } else if (std::string(c.waits_on) == "ZERO.TXT") {
      fs::create_symlink("/dev/zero", dir / c.waits_on);
    } else {
      ASSERT_EQ(::mkfifo((dir / c.waits_on).c_str(), 0600), 0);
    }
    Pane pane(dir.path(), Pane::Program() + c.arguments + "; code=$?");
    std::istringstream answers(c.answers);
    for (std::string answer; answers >> answer;) {
      ASSERT_TRUE(Eventually([&] {
        std::string line = pane.Lines()[23];
        return line == kPatchPrompt || line == kOutputPrompt;
      })) << pane.Dump();
      pane.Type(answer);
      pane.Key("Enter");
    }
    // An open that only succeeds while the program reads the FIFO: a writer
    // that never writes.
    bool endless = std::string(c.waits_on) == "ZERO.TXT";
    int writer = -1;
    if (!c.save && !endless) {
      ASSERT_TRUE(Eventually([&] {
        writer = ::open((dir / c.waits_on).c_str(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
      }));
    }
    pid_t pid = pane.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually([&] {
      return endless ? HasOpen(pid, "/dev/zero") : WaitsWithOpen(pid, dir / c.waits_on);
    })) << pane.Dump();
    switch (c.ending) {
      case Ending::kCtrlC:
        pane.Key("C-c");
        break;
      case Ending::kSigint:
        ASSERT_EQ(::kill(pid, SIGINT), 0);
        break;
      case Ending::kSigterm:
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        break;
      case Ending::kSighup:
        ASSERT_EQ(::kill(pid, SIGHUP), 0);
        break;
    }
    int exit_code = pane.ExitCodeWithin(kAtOnce);
    if (exit_code == -1) {
      ADD_FAILURE() << "the wait did not end within " << kAtOnce.count() << " s\n" << pane.Dump();
      ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(exit_code, c.exit_code) << pane.Dump();
    pane.ExpectTerminalAsBefore();
    if (c.ending == Ending::kCtrlC || c.ending == Ending::kSigint) {
      EXPECT_EQ(TimesShown(pane, "^C"), 1) << pane.Dump();
      if (!c.arguments.empty()) {
        // The line end after it: the cursor at the start of the next line.
        auto [column, line] = pane.Cursor();
        EXPECT_EQ(column, 1);
        EXPECT_TRUE(line > 1 && pane.Line(line - 1).ends_with("^C")) << pane.Dump();
      }
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with(".")) << "temporary file left: " << name;
    }
    if (writer >= 0) ::close(writer);
    if (full >= 0) ::close(full);
  }
}

// Keys typed while the program waits for its patch control file are not
// lost: they answer the next question.
TEST_F(TerminalSignals, KeysTypedDuringAWaitAreKeptForTheNextQuestion) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  ASSERT_EQ(::mkfifo((dir_ / "SLOW.TXT").c_str(), 0600), 0);
  Pane pane(dir_.path(), kRun);
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt));
  pane.Type("slow.txt");
  pane.Key("Enter");
  int writer = -1;
  ASSERT_TRUE(Eventually([&] {
    writer = ::open((dir_ / "SLOW.TXT").c_str(), O_WRONLY | O_NONBLOCK);
    return writer >= 0;
  }));
  pid_t pid = pane.ProgramPid();
  ASSERT_TRUE(Eventually([&] { return WaitsWithOpen(pid, dir_ / "SLOW.TXT"); }));
  pane.Type("out");
  std::string content = "MYID=QX1SLO\r\n";
  ASSERT_EQ(::write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(writer);
  ASSERT_TRUE(pane.Shows(24, kOutputPrompt + " OUT"));
  pane.Key("Enter");
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt));
  pane.Key("Enter");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
  std::vector<std::uint8_t> saved = testing_support::ReadFile(dir_ / "OUT.BIN");
  ASSERT_EQ(saved.size(), 32768u);
  EXPECT_EQ(std::string(saved.begin() + 134, saved.begin() + 140), "QX1SLO");
}

// SIGTSTP under a shell with job control: the program gives the terminal
// back as it found it and stops; after `fg` it is in raw mode again (Enter
// is taken) and has drawn the whole screen again over what the shell wrote.
TEST_F(TerminalSignals, SigtstpGivesTheTerminalBackAndFgBringsTheScreenBack) {
  Pane pane(dir_.path(), "set -m; " + Pane::Program() +
                             "; code=$?; if [ $code = 148 ]; then stty -a > stty.stopped; fg; "
                             "code=$?; fi");
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt));
  pane.Type("p.t");
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt + " P.T"));
  pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  fs::path stopped = dir_ / "stty.stopped";
  ASSERT_TRUE(Eventually([&] { return fs::exists(stopped) && !ReadText(stopped).empty(); }))
      << "the program did not stop\n"
      << pane.Dump();
  EXPECT_EQ(ReadText(stopped), ReadText(dir_ / "stty.before"));
  ExpectTheQuestionDrawnWhole(pane);
  pane.Type("xt");
  pane.Key("Enter");
  ASSERT_TRUE(pane.Shows(24, kOutputPrompt));
  pane.Key("Enter");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
}

// SIGSTOP cannot be answered. While the program is stopped, the terminal is
// reset (stty sane) and written over, as a shell would; SIGCONT brings back
// raw mode and the whole screen.
TEST_F(TerminalSignals, SigcontAfterAStopFromOutsideBringsBackRawModeAndTheScreen) {
  Pane pane(dir_.path(), kRun);
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt));
  pane.Type("p.t");
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt + " P.T"));
  pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(Eventually([&] { return ProcessState(pid) == 'T'; }));
  std::string tty = pane.Tmux("display-message -p -t run '#{pane_tty}'").out;
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  using testing_support::ShellQuote;
  ASSERT_EQ(testing_support::Shell("stty sane < " + ShellQuote(tty) +
                                   " && echo 'the shell was here' > " + ShellQuote(tty))
                .status,
            0);
  ASSERT_TRUE(Eventually([&] {
    for (const std::string& line : pane.Lines()) {
      if (line.find("the shell was here") != std::string::npos) return true;
    }
    return false;
  }));
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ExpectTheQuestionDrawnWhole(pane);
  pane.Type("xt");
  pane.Key("Enter");
  ASSERT_TRUE(pane.Shows(24, kOutputPrompt));
  pane.Key("Enter");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
}

// Signals the program used not to answer, and a crash: the terminal is
// restored and the exit code is 128 + the signal.
TEST_F(TerminalSignals, OtherEndingSignalsRestoreTheTerminal) {
  for (int signal_number : {SIGUSR1, SIGQUIT, SIGALRM, SIGSEGV}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    testing_support::TempDir dir;
    fs::copy_file(dir_ / "KX122I.BIN", dir / "KX122I.BIN");
    Pane pane(dir.path(), kRun);
    ASSERT_TRUE(pane.Shows(24, kPatchPrompt));
    pid_t pid = pane.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal_number), 0);
    EXPECT_EQ(pane.ExitCode(), 128 + signal_number);
    pane.ExpectTerminalAsBefore();
  }
}

}  // namespace
