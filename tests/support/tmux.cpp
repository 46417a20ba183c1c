#include "tests/support/tmux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process_state.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The lines of a capture of the pane: at least the 25 lines of the smallest
// screen, all of a larger pane's.
std::vector<std::string> PaneLines(const std::string& captured) {
  auto lines = SplitLines(captured);
  lines.resize(std::max<std::size_t>(lines.size(), 25));
  return lines;
}

// One mark per character of a line captured with its escape sequences.
// High intensity is bold on a terminal; a console that shows its intensity
// bit as a bright foreground (Wine's) sends 90 to 97 for it.
std::string BoldMarks(const std::string& captured) {
  std::string marks;
  bool bold = false;
  bool bright = false;
  for (std::size_t i = 0; i < captured.size(); ++i) {
    if (captured[i] == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      // Finds the letter that ends the sequence: for "\x1b[1;31m" it is the m, and the parameters
      // are "1;31".
      std::size_t end = captured.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') {
        std::stringstream parameters(captured.substr(i + 2, end - i - 2));
        std::string parameter;
        // "\x1b[m" has no parameters, so the loop below does not run for it.
        if (end == i + 2) bold = false;
        while (std::getline(parameters, parameter, ';')) {
          if (parameter == "1") bold = true;
          if (parameter.empty() || parameter == "0" || parameter == "22") bold = false;
          // Bold and bright are kept apart because different codes end them: 22 ends bold, 30 to
          // 39 end bright. "\x1b[1mA\x1b[22mB" gives "H.".
          int number = parameter.empty() ? 0 : std::atoi(parameter.c_str());
          if (number >= 90 && number <= 97) bright = true;
          if (number == 0 || (number >= 30 && number <= 39)) bright = false;
        }
      }
      i = end;
      continue;
    }
    if (captured[i] == '\x1b') continue;
    marks += bold || bright ? 'H' : '.';
  }
  return marks;
}

}  // namespace

// Between single quotes the shell takes everything literally but the quote itself, which therefore
// closes them, adds an escaped quote and opens them again: it's becomes 'it'\''s'. The result can
// be quoted once more for a second shell.
std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool TmuxAvailable() {
  return Shell("tmux -V").status == 0;
}

// The status is saved in code at once, before the script's stty overwrites $?. A caller's own
// RunLine has to set code too, since the script writes it to exit.code. The arguments are shell
// text and are not quoted here.
TmuxPane::TmuxPane(const std::filesystem::path& directory, const std::filesystem::path& program,
                   const std::string& arguments, int width, int height)
    : TmuxPane(directory, program, RunLine{CommandFor(program) + " " + arguments + "; code=$?"},
               width, height) {}

TmuxPane::TmuxPane(const std::filesystem::path& directory, const std::filesystem::path& program,
                   const RunLine& run_line, int width, int height)
    : socket_(socket_directory_ / "server"),
      directory_(directory),
      program_(std::filesystem::canonical(program)) {
  // Has to come first: new-session would otherwise start a server itself.
  StartServer();
  // exit.code is written last, so once it holds text stty.after is complete.
  std::string script = "cd " + ShellQuote(directory.string()) + " && stty -a > stty.before; " +
                       run_line.text +
                       "; stty -a > stty.after; echo $code > exit.code; exec sleep 600";
  // The script is quoted twice, for the shell that tmux starts in the pane and for the one that
  // runs this client.
  CommandResult started =
      Tmux("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
           " -s run " + ShellQuote("exec bash -c " + ShellQuote(script)));
  EXPECT_EQ(started.status, 0) << started.out;
}

void TmuxPane::StartServer() {
  // Only this process holds the pipe's writing end (not even the programs it
  // starts): its end of file is this process's end.
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return;
  }
  // Built before the fork, so that the child makes only async-signal-safe calls.
  std::string watchdog = TMUX_WATCHDOG_BINARY;
  std::string socket = socket_.string();
  char* argv[] = {watchdog.data(), socket.data(), nullptr};
  watchdog_ = ::fork();
  // The copy that dup2 makes on standard input does not close on exec, so the watchdog keeps the
  // reading end there.
  if (watchdog_ == 0) {
    ::dup2(pipe_ends[0], STDIN_FILENO);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::close(pipe_ends[0]);
  watchdog_pipe_ = pipe_ends[1];
  if (watchdog_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  // The server answers (a client would otherwise start a server of its own,
  // outside the watchdog).
  EXPECT_TRUE(Eventually([&] { return Tmux("list-sessions").status == 0; }))
      << "the tmux server does not start";
}

TmuxPane::~TmuxPane() {
  Tmux("kill-server");
  // Closed before the wait: the end of file tells the watchdog that this process is done.
  if (watchdog_pipe_ >= 0) ::close(watchdog_pipe_);
  if (watchdog_ > 0) {
    EXPECT_EQ(WaitWithin(watchdog_, std::chrono::seconds(30)), 0)
        << "the tmux watchdog did not end";
  }
}

CommandResult TmuxPane::Tmux(const std::string& arguments) const {
  // The empty configuration keeps the user's own tmux settings out of the tests.
  return Shell("tmux -S " + ShellQuote(socket_.string()) + " -f /dev/null " + arguments);
}

std::vector<std::string> TmuxPane::Lines() const {
  auto lines = PaneLines(Tmux("capture-pane -p -t run").out);
  for (std::string& line : lines) line = TrimRight(line);
  return lines;
}

std::string TmuxPane::Line(int n) const {
  return Lines()[static_cast<std::size_t>(n - 1)];
}

std::string TmuxPane::Intensity(int n) const {
  return BoldMarks(
      PaneLines(Tmux("capture-pane -p -e -t run").out)[static_cast<std::size_t>(n - 1)]);
}

std::pair<int, int> TmuxPane::Cursor() const {
  std::string out = Tmux("display-message -p -t run '#{cursor_x} #{cursor_y}'").out;
  int x = -1, y = -1;
  std::sscanf(out.c_str(), "%d %d", &x, &y);
  // tmux counts from 0, this from 1; an answer that cannot be read gives {0, 0}.
  return {x + 1, y + 1};
}

void TmuxPane::Type(const std::string& text) const {
  // -l sends the text as characters: "Enter" is five letters here, but one key in Key.
  Tmux("send-keys -t run -l " + ShellQuote(text));
}

void TmuxPane::Key(const std::string& names) const {
  Tmux("send-keys -t run " + names);
}

void TmuxPane::Answer(const std::string& text) const {
  if (!text.empty()) Type(text);
  Key("Enter");
}

void TmuxPane::Resize(int width, int height) const {
  CommandResult resized =
      Tmux("resize-window -t run -x " + std::to_string(width) + " -y " + std::to_string(height));
  EXPECT_EQ(resized.status, 0) << resized.out;
}

bool TmuxPane::WaitForLine(int n, const std::string& text) const {
  // Each look captures the pane anew; the whole line must match, without its trailing blanks.
  bool seen = static_cast<bool>(Eventually([&] { return Line(n) == text; }));
  if (!seen) ADD_FAILURE() << "line " << n << " never showed \"" << text << "\"\n" << Dump();
  return seen;
}

int TmuxPane::ExitCode() const {
  auto path = directory_ / "exit.code";
  // The shell creates the file before echo fills it, and stoi would throw on the empty text.
  if (!Eventually([&] { return std::filesystem::exists(path) && !ReadText(path).empty(); })) {
    ADD_FAILURE() << "the program did not end\n" << Dump();
    return -1;
  }
  return std::stoi(ReadText(path));
}

// Waits as ExitCode does but reports no failure: -1 leaves the judgement to the caller.
int TmuxPane::ExitCodeWithin(std::chrono::milliseconds limit) const {
  auto path = directory_ / "exit.code";
  if (!Eventually([&] { return std::filesystem::exists(path) && !ReadText(path).empty(); },
                  limit)) {
    return -1;
  }
  return std::stoi(ReadText(path));
}

void TmuxPane::ExpectTerminalAsBefore() const {
  ASSERT_NE(ExitCode(), -1);  // written after stty.after
  std::string before = ReadText(directory_ / "stty.before");
  std::string after = ReadText(directory_ / "stty.after");
  if (after != before && program_.extension() == ".exe") {
    // Under Wine the terminal is set and restored by Wine's console, a process
    // of its own that restores it when it sees the program gone: on a busy
    // machine only after the shell has noted the modes. Nothing else ever
    // restores them, so the pane's terminal is read until its console is done.
    std::string tty = Tmux("display-message -p -t run '#{pane_tty}'").out;
    while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
    Eventually([&] {
      after = Shell("stty -a -F " + ShellQuote(tty)).out;
      return after == before;
    });
  }
  EXPECT_EQ(after, before);
}

pid_t TmuxPane::ProgramPid() const {
  // The pane's process is the script's bash, started with exec, so the program is looked for among
  // its direct children.
  std::string shell = TrimRight(Tmux("display-message -p -t run '#{pane_pid}'").out);
  while (!shell.empty() && shell.back() == '\n') shell.pop_back();
  pid_t found = -1;
  bool runs = static_cast<bool>(Eventually([&] {
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    for (pid_t child; children >> child;) {
      std::error_code gone;
      auto executable =
          std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", gone);
      // Under a runner (Wine), the process is the runner's loader that
      // names the program as its first argument.
      std::ifstream command_line("/proc/" + std::to_string(child) + "/cmdline");
      std::string first;
      // Arguments in cmdline end in a NUL byte, so this takes the first one alone.
      std::getline(command_line, first, '\0');
      if ((!gone && executable == program_) || first == program_.string()) {
        found = child;
        return true;
      }
    }
    return false;
  }));
  if (!runs) ADD_FAILURE() << "the program does not run in the pane\n" << Dump();
  return found;
}

std::string TmuxPane::Output(const std::function<void()>& action,
                             const std::function<bool()>& done) const {
  pid_t pid = ProgramPid();
  EXPECT_GT(pid, 0) << "no program runs in the pane\n" << Dump();
  if (pid <= 0) return {};
  // The program has answered what came before and waits for a key.
  EXPECT_TRUE(Eventually([&] { return ProcessState(pid) == 'S'; }));
  // Taken before the action, so that the difference is what the program writes from here on: with
  // 1000 now and 1250 later, the pipe must hold at least 250 bytes.
  long long written_before = IoCount(pid, "wchar:");
  auto path = directory_ / "pane.bytes";
  // Bytes left by an earlier call would count as piped.
  std::filesystem::remove(path);
  Tmux("pipe-pane -O -t run " + ShellQuote("cat > " + ShellQuote(path.string())));
  action();
  EXPECT_TRUE(Eventually(done)) << Dump();
  // Everything that comes after: the program is back at its key wait, has
  // written nothing more meanwhile, and all it wrote has gone through the pipe.
  auto piped = [&]() -> long long {
    std::error_code missing;
    // The file is missing until the pipe's shell has created it, which counts as 0 bytes.
    auto size = std::filesystem::file_size(path, missing);
    return missing ? 0 : static_cast<long long>(size);
  };
  bool complete = static_cast<bool>(Eventually([&] {
    long long written = IoCount(pid, "wchar:");
    // The count is read on both sides of the state: if it is unchanged, the sleep seen between is
    // not a pause between two writes.
    return ProcessState(pid) == 'S' && IoCount(pid, "wchar:") == written &&
           piped() >= written - written_before;
  }));
  EXPECT_TRUE(complete) << "the program wrote " << IoCount(pid, "wchar:") - written_before
                        << " bytes, the pipe holds " << piped();
  // Without a command, pipe-pane closes the pipe.
  Tmux("pipe-pane -t run");
  return std::filesystem::exists(path) ? ReadText(path) : std::string();
}

std::string TmuxPane::Dump() const {
  std::string text;
  // The bar marks the left edge, so that leading blanks show in a failure message.
  for (const std::string& line : Lines()) text += "|" + line + "\n";
  return text;
}

}  // namespace testing_support
