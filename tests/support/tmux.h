// A built program run in a real terminal: a tmux pane on a private tmux
// server (no attached client needed). Keys are sent with send-keys, the pane
// is read back with capture-pane. Every wait polls for a condition within a
// generous limit; nothing waits a fixed time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// The word in single quotes, for the shell.
std::string ShellQuote(const std::string& word);

bool TmuxAvailable();

// One program run in a pane of its own tmux server. The server runs under a
// watchdog (tmux-watchdog) that ends it, with every process it started, when
// the pane is destroyed or the test process dies, killed or not. The pane's
// shell notes
// the terminal settings before and after the run and the exit code, then
// waits, so that the pane stays readable after the program has ended (no
// shell prompt ever comes: the screen is what the program left).
// What a pane's shell (bash) runs instead of a plain command: shell text that
// runs the program and leaves its exit code in $code (for job control: "set
// -m; PROGRAM; code=$?; ...; fg; code=$?").
struct RunLine {
  std::string text;
};

class TmuxPane {
 public:
  // Runs the program with the arguments (as the shell reads them).
  TmuxPane(const std::filesystem::path& directory, const std::filesystem::path& program,
           const std::string& arguments, int width = 80, int height = 25);
  // Runs the run line, which runs the program.
  TmuxPane(const std::filesystem::path& directory, const std::filesystem::path& program,
           const RunLine& run_line, int width = 80, int height = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  CommandResult Tmux(const std::string& arguments) const;

  // The 25 lines as the terminal shows them, trailing blanks removed.
  std::vector<std::string> Lines() const;
  std::string Line(int n) const;
  // One character per cell of line n: 'H' for bold, '.' otherwise, as far as
  // the line has characters.
  std::string Intensity(int n) const;
  // Column and line of the cursor, from 1.
  std::pair<int, int> Cursor() const;

  // Types the text as it stands.
  void Type(const std::string& text) const;
  // Sends keys by their tmux names (Enter, BSpace, Up, C-c, ...).
  void Key(const std::string& names) const;
  // Types the text, then Enter.
  void Answer(const std::string& text) const;
  // Resizes the pane's window; its size then stays so, whatever clients do.
  void Resize(int width, int height) const;

  // Waits until line n shows the text; a failure with the screen otherwise.
  bool WaitForLine(int n, const std::string& text) const;
  // The program's exit code, once the program has ended and the terminal's
  // settings after it have been noted; -1 (and a failure) if it never ends.
  int ExitCode() const;
  // The same within the limit; -1 (and no failure) when it has not ended by
  // then.
  int ExitCodeWithin(std::chrono::milliseconds limit) const;
  void ExpectTerminalAsBefore() const;
  // The program's pid, once a child of the pane's shell runs it (not the
  // shell's own stty before it); -1 (and a failure) when none does.
  pid_t ProgramPid() const;

  // Every byte the program writes to the terminal in answer to action, once
  // done() holds and the program waits for the next key again. The action
  // must not make the program write files: the bytes are counted by what the
  // program wrote in all.
  std::string Output(const std::function<void()>& action, const std::function<bool()>& done) const;

  // The screen, for failure messages.
  std::string Dump() const;

 private:
  void StartServer();

  TempDir socket_directory_;
  std::filesystem::path socket_;
  int watchdog_pipe_ = -1;  // its end of file ends the watchdog's wait
  pid_t watchdog_ = -1;
  std::filesystem::path directory_;
  std::filesystem::path program_;
};

}  // namespace testing_support
