// A terminal that goes away or stops taking output, in a real terminal (a
// tmux pane of 80x25 on a private tmux server):
// - automatic mode under nohup (or without a controlling terminal, its screen
//   on the pane) goes on when the pane is killed while a FIFO patch control
//   file holds the run: every output is written, exit 0, and the lines after
//   the terminal went away are on standard error;
// - interactive mode, while a drawing waits for a terminal whose output is
//   stopped (tcflow TCOOFF, as a terminal whose reader stops reading): Ctrl-C
//   ends the run (255, the terminal restored, no temporary file), and keys
//   typed meanwhile answer the question; without its terminal, interactive
//   mode ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/faults/terminal_fixture.h"
#include "tests/support/process.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Eventually;
using testing_support::HasOpen;
using testing_support::IoCount;
using testing_support::ProcessState;
using testing_support::ReadText;
using testing_support::ShellQuote;
using testing_support::WriteFile;

const std::string kPatchPrompt = "Enter Patch Control File Name:";
const std::string kOutputPrompt = "Enter name of the binary output file:";

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The pane's terminal, opened by the test (not as its controlling terminal).
class PaneTerminal {
 public:
  explicit PaneTerminal(const testing_support::TmuxPane& pane)
      : descriptor_(
            ::open(Trimmed(pane.Tmux("display-message -p -t run '#{pane_tty}'").out).c_str(),
                   O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~PaneTerminal() {
    if (descriptor_ >= 0) {
      ::tcflow(descriptor_, TCOON);
      ::close(descriptor_);
    }
  }
  PaneTerminal(const PaneTerminal&) = delete;
  PaneTerminal& operator=(const PaneTerminal&) = delete;

  bool valid() const { return descriptor_ >= 0; }
  // Output stopped: every write to the terminal waits until it is started
  // again.
  bool StopOutput() const { return ::tcflow(descriptor_, TCOOFF) == 0; }
  bool StartOutput() const { return ::tcflow(descriptor_, TCOON) == 0; }
  // The terminal has hung up: its pane is gone.
  bool HungUp() const {
    pollfd entry{descriptor_, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP) != 0;
  }

 private:
  int descriptor_;
};

// The process that runs the program in the directory, wherever its parent
// is (under nohup and sh it is no child of the pane's shell); -1 if none.
pid_t ProgramRunningIn(const fs::path& program, const fs::path& directory) {
  std::error_code error;
  fs::path wanted_program = fs::canonical(program);
  fs::path wanted_directory = fs::canonical(directory);
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (fs::read_symlink(entry.path() / "exe", gone) == wanted_program && !gone &&
        fs::read_symlink(entry.path() / "cwd", gone) == wanted_directory && !gone)
      return static_cast<pid_t>(std::stoi(name));
  }
  return -1;
}

// The program outlives its pane: should the test stop before it ends, it is
// not left waiting behind the test.
struct KilledUnlessEnded {
  pid_t pid = -1;
  ~KilledUnlessEnded() {
    if (pid > 0) ::kill(pid, SIGKILL);
  }
};

std::string Myid(const std::vector<std::uint8_t>& image) {
  return image.size() == 32768u ? std::string(image.begin() + 134, image.begin() + 140) : "";
}

class TerminalOutput : public terminal_fault_tests::TerminalTest {
 protected:
  void SetUp() override { Prepare(23); }
};

// Three pairs, the first one's patch control file a FIFO that holds the run
// while the pane is killed; then the FIFO is fed.
TEST_F(TerminalOutput, AutomaticModeGoesOnWhenItsTerminalGoesAway) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  struct Case {
    const char* name;
    const char* start;  // how the pane's shell starts the run (given the command)
    const char* kill;   // the tmux command that takes the terminal away
    // What standard error holds: the screen's lines written after the
    // terminal went away; null: standard error was the terminal itself.
    const char* later_lines;
  };
  const Case cases[] = {
      {"nohup, the pane killed", "nohup sh -c ", "kill-pane -t run",
       "saving: OUT1.bin\nreading: p.txt\nsaving: OUT2.bin\nreading: p.txt\nsaving: OUT3.bin\n"},
      {"nohup, the server killed", "nohup sh -c ", "kill-server",
       "saving: OUT1.bin\nreading: p.txt\nsaving: OUT2.bin\nreading: p.txt\nsaving: OUT3.bin\n"},
      // No controlling terminal: the screen is plain text on standard error,
      // which is the pane's terminal.
      {"setsid, the window killed", "setsid sh -c ", "kill-window -t run", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    fs::copy_file(dir_ / "KX122I.BIN", dir / "KX122I.BIN");
    fs::copy_file(dir_ / "p.txt", dir / "p.txt");
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    fs::path program = testing_support::ProgramI();
    std::string command = ShellQuote(program.string()) + " fifo.txt OUT1 p.txt OUT2 p.txt OUT3" +
                          (c.later_lines == nullptr ? " >out.txt" : "") + "; echo $? > status";
    testing_support::TmuxPane pane(
        dir.path(), program, testing_support::RunLine{c.start + ShellQuote(command) + "; code=$?"});
    PaneTerminal terminal(pane);
    ASSERT_TRUE(terminal.valid());
    KilledUnlessEnded program_run;
    ASSERT_TRUE(Eventually([&] {
      program_run.pid = ProgramRunningIn(program, dir.path());
      return program_run.pid > 0 && HasOpen(program_run.pid, fs::canonical(dir / "fifo.txt"));
    })) << pane.Dump();
    // The run has written to the terminal before it went away.
    ASSERT_TRUE(Eventually([&] {
      for (const std::string& line : pane.Lines()) {
        if (line == "reading: fifo.txt") return true;
      }
      return false;
    })) << pane.Dump();
    pane.Tmux(c.kill);
    ASSERT_TRUE(Eventually([&] { return terminal.HungUp(); }));
    int writer = ::open((dir / "fifo.txt").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    std::string content = "MYID=QX1FIF\r\n";
    EXPECT_EQ(::write(writer, content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    ::close(writer);
    fs::path status = dir / "status";
    ASSERT_TRUE(Eventually([&] { return fs::exists(status) && !ReadText(status).empty(); }))
        << "the program did not end";
    program_run.pid = -1;
    EXPECT_EQ(ReadText(status), "0\n");
    EXPECT_EQ(Myid(testing_support::ReadFile(dir / "OUT1.bin")), "QX1FIF");
    EXPECT_EQ(Myid(testing_support::ReadFile(dir / "OUT2.bin")), "QX1TTY");
    EXPECT_EQ(Myid(testing_support::ReadFile(dir / "OUT3.bin")), "QX1TTY");
    if (c.later_lines != nullptr) {
      EXPECT_EQ(ReadText(dir / "nohup.out"), c.later_lines);
    } else {
      EXPECT_EQ(ReadText(dir / "out.txt"), "") << "no \"Runtime error \" line";
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
}

// Interactive mode cannot go on without its terminal: with the hang-up
// ignored, the failed key read ends the run with its "Runtime error " line
// (on standard output, here a file) instead of waiting for keys that never
// come.
TEST_F(TerminalOutput, InteractiveModeEndsWhenItsTerminalGoesAway) {
  fs::path program = testing_support::ProgramI();
  // Without its terminal, a sanitized program's leak check at the exit now
  // and then waits for ever on a thread it cannot stop (one run in ten on two
  // busy cores): the check is left out here, where the end is what is tested.
  std::string command = "trap '' HUP; ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " +
                        ShellQuote(program.string()) + " > out.txt; echo $? > status";
  testing_support::TmuxPane pane(dir_.path(), program,
                                 testing_support::RunLine{"sh -c " + ShellQuote(command)});
  ASSERT_TRUE(pane.WaitForLine(24, kPatchPrompt));
  KilledUnlessEnded program_run{ProgramRunningIn(program, dir_.path())};
  pane.Tmux("kill-server");
  fs::path status = dir_ / "status";
  ASSERT_TRUE(Eventually([&] { return fs::exists(status) && !ReadText(status).empty(); }))
      << "the program did not end";
  program_run.pid = -1;
  EXPECT_EQ(ReadText(status), "5\n");
  EXPECT_EQ(ReadText(dir_ / "out.txt"), "Runtime error 005 at 0001:0140.\r\n");
}

// The program has read the key just typed and sleeps: in the wait of the
// drawing that echoes it, since the terminal takes no output.
bool DrawingWaits(pid_t pid, long long read_before, long long keys) {
  return IoCount(pid, "rchar:") >= read_before + keys && ProcessState(pid) == 'S';
}

// At the first question, the terminal's output stopped, then a key: the
// drawing of its echo waits. What comes then ends the wait or is kept.
TEST_F(TerminalOutput, CtrlCEndsAWaitForATerminalThatTakesNoOutput) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  enum class Then : std::uint8_t { kCtrlC, kSigterm, kMoreKeys };
  struct Case {
    const char* name;
    Then then;
    int exit_code;
  };
  const Case cases[] = {
      {"Ctrl-C", Then::kCtrlC, 255},
      {"SIGTERM", Then::kSigterm, 143},
      {"keys typed meanwhile answer the question", Then::kMoreKeys, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    fs::copy_file(dir_ / "KX122I.BIN", dir / "KX122I.BIN");
    fs::copy_file(dir_ / "p.txt", dir / "p.txt");
    testing_support::TmuxPane pane(dir.path(), testing_support::ProgramI(), "");
    ASSERT_TRUE(pane.WaitForLine(24, kPatchPrompt));
    pid_t pid = pane.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually([&] { return ProcessState(pid) == 'S'; }));
    PaneTerminal terminal(pane);
    ASSERT_TRUE(terminal.valid());
    ASSERT_TRUE(terminal.StopOutput());
    long long read_before = IoCount(pid, "rchar:");
    ASSERT_GE(read_before, 0);
    pane.Type("p");
    ASSERT_TRUE(Eventually([&] { return DrawingWaits(pid, read_before, 1); })) << pane.Dump();
    EXPECT_EQ(IoCount(pid, "rchar:"), read_before + 1);
    EXPECT_EQ(pane.Line(24), kPatchPrompt) << "the terminal took output";
    switch (c.then) {
      case Then::kCtrlC:
        pane.Key("C-c");
        break;
      case Then::kSigterm:
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        break;
      case Then::kMoreKeys:
        // Read during the wait, kept for the question.
        pane.Type(".txt");
        ASSERT_TRUE(Eventually([&] { return DrawingWaits(pid, read_before, 5); }))
            << "the keys were not read while the drawing waited";
        ASSERT_TRUE(terminal.StartOutput());
        ASSERT_TRUE(pane.WaitForLine(24, kPatchPrompt + " P.TXT"));
        pane.Key("Enter");
        ASSERT_TRUE(pane.WaitForLine(24, kOutputPrompt));
        pane.Answer("out");
        ASSERT_TRUE(pane.WaitForLine(24, kPatchPrompt));
        pane.Key("Enter");
        break;
    }
    EXPECT_EQ(pane.ExitCode(), c.exit_code) << pane.Dump();
    pane.ExpectTerminalAsBefore();
    if (c.then == Then::kMoreKeys) {
      EXPECT_EQ(Myid(testing_support::ReadFile(dir / "OUT.BIN")), "QX1TTY");
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
}

}  // namespace
