// Interactive mode in a real terminal: the built program runs in a tmux pane
// of 80x25 (a private tmux server, no attached client needed), keys are sent
// with send-keys, and the pane is read back with capture-pane. Every wait
// polls until the expected text appears, within a generous limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/screen_expectations.h"

namespace {

using namespace terminal_tests;
using testing_support::ReadFile;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr auto kPatience = std::chrono::seconds(30);

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct CommandResult {
  int status = -1;
  std::string out;
};

CommandResult Shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t count;
  while ((count = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, count);
  result.status = ::pclose(pipe);
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

std::filesystem::path Program() {
  return Routes() ? testing_support::ProgramI() : testing_support::ProgramE();
}

std::string ImageName() {
  return Routes() ? "KX122I.BIN" : "KX122E.BIN";
}

// One program run in a pane of its own tmux server. The pane's shell notes
// the terminal settings before and after the run and the exit code, then
// waits, so that the pane stays readable after the program has ended.
class Pane {
 public:
  Pane(const std::filesystem::path& directory, const std::string& arguments, int width = 80,
       int height = 25)
      : socket_("parmpatch-" + std::to_string(::getpid()) + "-" + std::to_string(++count_)),
        directory_(directory) {
    std::string script = "cd " + Quote(directory.string()) + " && stty -a > stty.before; " +
                         Quote(Program().string()) + " " + arguments +
                         "; code=$?; stty -a > stty.after; echo $code > exit.code; exec sleep 600";
    CommandResult started = Tmux("new-session -d -x " + std::to_string(width) + " -y " +
                                 std::to_string(height) + " -s run " + Quote(script));
    EXPECT_EQ(started.status, 0) << started.out;
  }
  ~Pane() { Tmux("kill-server"); }

  CommandResult Tmux(const std::string& arguments) const {
    return Shell("tmux -L " + socket_ + " -f /dev/null " + arguments);
  }

  // The 25 lines as the terminal shows them, trailing blanks removed.
  std::vector<std::string> Lines() const {
    auto lines = SplitLines(Tmux("capture-pane -p -t run").out);
    lines.resize(25);
    for (std::string& line : lines) line = TrimRight(line);
    return lines;
  }
  std::string Line(int n) const { return Lines()[static_cast<std::size_t>(n - 1)]; }
  // One character per cell: 'H' for bold, '.' otherwise, as far as the line
  // has characters.
  std::string Intensity(int n) const {
    auto lines = SplitLines(Tmux("capture-pane -p -e -t run").out);
    lines.resize(25);
    return IntensityOf(lines[static_cast<std::size_t>(n - 1)]);
  }
  std::pair<int, int> Cursor() const {  // column and line, from 1
    std::string out = Tmux("display-message -p -t run '#{cursor_x} #{cursor_y}'").out;
    int x = -1, y = -1;
    std::sscanf(out.c_str(), "%d %d", &x, &y);
    return {x + 1, y + 1};
  }

  void Type(const std::string& text) const { Tmux("send-keys -t run -l " + Quote(text)); }
  void Key(const std::string& name) const { Tmux("send-keys -t run " + name); }

  bool WaitForLine(int n, const std::string& text) const {
    bool seen = Eventually([&] { return Line(n) == text; });
    if (!seen) ADD_FAILURE() << "line " << n << " never showed \"" << text << "\"\n" << Dump();
    return seen;
  }
  // The program's exit code, once the program has ended and the terminal's
  // settings after it have been noted.
  int ExitCode() const {
    auto path = directory_ / "exit.code";
    if (!Eventually([&] { return std::filesystem::exists(path) && !ReadText(path).empty(); })) {
      ADD_FAILURE() << "the program did not end\n" << Dump();
      return -1;
    }
    return std::stoi(ReadText(path));
  }
  void ExpectTerminalAsBefore() const {
    ASSERT_NE(ExitCode(), -1);  // written after stty.after
    EXPECT_EQ(ReadText(directory_ / "stty.after"), ReadText(directory_ / "stty.before"));
  }
  // The program's pid: the child of the pane's shell.
  pid_t ProgramPid() const {
    std::string shell = TrimRight(Tmux("display-message -p -t run '#{pane_pid}'").out);
    while (!shell.empty() && shell.back() == '\n') shell.pop_back();
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    pid_t pid = -1;
    children >> pid;
    return pid;
  }

  // What the pane's program writes to the terminal while action runs, until
  // done() holds.
  std::string Output(const std::function<void()>& action, const std::function<bool()>& done) const {
    auto path = directory_ / "pane.bytes";
    std::filesystem::remove(path);
    Tmux("pipe-pane -O -t run " + Quote("cat > " + Quote(path.string())));
    action();
    EXPECT_TRUE(Eventually(done)) << Dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // anything that comes after
    Tmux("pipe-pane -t run");
    return std::filesystem::exists(path) ? ReadText(path) : std::string();
  }

  std::string Dump() const {
    std::string text;
    for (const std::string& line : Lines()) text += "|" + line + "\n";
    return text;
  }

 private:
  static std::string IntensityOf(const std::string& captured) {
    std::string marks;
    bool bold = false;
    for (std::size_t i = 0; i < captured.size(); ++i) {
      if (captured[i] == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
        std::size_t end = captured.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
        if (end == std::string::npos) break;
        if (captured[end] == 'm') {
          std::stringstream parameters(captured.substr(i + 2, end - i - 2));
          std::string parameter;
          if (end == i + 2) bold = false;
          while (std::getline(parameters, parameter, ';')) {
            if (parameter == "1") bold = true;
            if (parameter.empty() || parameter == "0" || parameter == "22") bold = false;
          }
        }
        i = end;
        continue;
      }
      if (captured[i] == '\x1b') continue;
      marks += bold ? 'H' : '.';
    }
    return marks;
  }

  static inline int count_ = 0;
  std::string socket_;
  std::filesystem::path directory_;
};

std::string PatchPrompt(const std::string& field = "") {
  return "Enter Patch Control File Name: " + field;
}
std::string OutputPrompt(const std::string& field = "") {
  return "Enter name of the binary output file: " + field;
}
const std::string kExitLine = "(Exit if only <CR>)";

class InTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Shell("tmux -V").status, 0) << "tmux is needed for the terminal tests";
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
  EXPECT_EQ(pane.Intensity(3), std::string(7, '.') + std::string(6, 'H') + std::string(8, '.') +
                                   std::string(6, 'H') + std::string(8, '.') + "HH");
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

// The terminal's keys: Backspace, a cursor key and a function key, a lone
// Escape; then Ctrl-C is Ctrl-Break.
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

// Ended by a signal, by an error block or by a failed read: the terminal is
// restored all the same, and what the program wrote last stays visible.
TEST_F(InTmux, EveryOtherEndRestoresTheTerminal) {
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

// Interactive mode refused, before anything is drawn: one line and exit 64.
TEST_F(InTmux, RefusedWithOneLineWhenTheTerminalWillNotDo) {
  struct Case {
    const char* name;
    int width;
    int height;
    std::string redirect;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"70 columns", 70, 25, "", {"at least 80 columns and 25 lines", "70 columns and 25 lines"}},
      {"24 lines", 80, 24, "", {"at least 80 columns and 25 lines", "80 columns and 24 lines"}},
      {"no terminal on standard input",
       80,
       25,
       "< /dev/null",
       {"needs a terminal on standard input", "automatic mode"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::copy_file(dir_ / ImageName(), dir / ImageName());
    Pane pane(dir.path(), c.redirect, c.width, c.height);
    EXPECT_EQ(pane.ExitCode(), 64);
    pane.ExpectTerminalAsBefore();
    auto joined = SplitLines(pane.Tmux("capture-pane -p -J -t run").out);
    while (!joined.empty() && TrimRight(joined.back()).empty()) joined.pop_back();
    ASSERT_EQ(joined.size(), 1u) << pane.Dump();
    for (const std::string& text : c.says)
      EXPECT_NE(joined[0].find(text), std::string::npos) << joined[0];
  }
  // Without any terminal, as from cron.
  auto run = testing_support::RunProcess(Program(), {}, dir_.path());
  EXPECT_EQ(run.exit_code, 64);
  EXPECT_NE(run.err.find("automatic mode"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
