#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// A setting of the environment, or empty.
std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The processes StartProcess has started during the running test.
std::vector<pid_t>& Started() {
  static std::vector<pid_t> started;
  return started;
}

// Kills and reaps each process of the test that has not been reaped; one
// that has ended but was not waited for is reaped.
void EndStartedProcesses() {
  for (pid_t pid : Started()) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != 0) continue;  // reaped now or before
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  Started().clear();
}

class EndsStartedProcesses : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { EndStartedProcesses(); }
};

// Every test binary that starts processes has this file, and with it the
// listener.
[[maybe_unused]] const bool kListening = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new EndsStartedProcesses);
  return true;
}();

// Starts the program as the child of StartProcess below starts it, without
// copying this process: a sanitized test's address space is large, and a
// fork of it cost more than the run of the program it starts. False when the
// child could not be set up (the program or the directory missing); the fork
// then tells which by its exit code.
bool Spawn(const std::vector<char*>& argv, const std::filesystem::path& directory, int out_fd,
           int err_fd, int in_fd, pid_t& child) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_init(&actions);
  // Every signal as a login shell gives it to its commands, whatever the
  // test runner ignores or blocks; no controlling terminal.
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  if (in_fd >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  ::posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  ::posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  int failed = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  return failed == 0;
}

}  // namespace

// An empty setting counts like an unset one. Both must be given; with only one, programs are
// started directly.
bool ThroughRunner() {
  return !Setting("PARMPATCH_TEST_RUNNER").empty() && !Setting("PARMPATCH_TEST_PROGRAMS").empty();
}

std::string SeeMoreLine(const std::string& program_name) {
  bool windows = ThroughRunner() && Setting("PARMPATCH_TEST_SUFFIX") == ".exe";
  return windows ? "see README.txt beside " + program_name + ".exe" : "see man " + program_name;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines = TextLines(text);
  std::size_t last_start = text.rfind('\n') + 1;  // 0 when there is no line feed
  if (last_start < text.size()) lines.push_back(text.substr(last_start));
  return lines;
}

std::string Drain(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  return bytes;
}

std::string CommandFor(const std::filesystem::path& program) {
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  auto quote = [](const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  };
  std::string command = quote(program.string());
  // Every name ends with an empty suffix, so without that setting the runner goes before any
  // program.
  if (ThroughRunner() && program.string().ends_with(Setting("PARMPATCH_TEST_SUFFIX")))
    command = quote(Setting("PARMPATCH_TEST_RUNNER")) + " " + command;
  return command;
}

pid_t StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, int out_fd, int err_fd, int as_user,
                   int in_fd) {
  std::vector<std::string> words;
  // Another build's program runs through its runner (Wine).
  std::string suffix = Setting("PARMPATCH_TEST_SUFFIX");
  if (ThroughRunner() && program.string().ends_with(suffix))
    words.push_back(Setting("PARMPATCH_TEST_RUNNER"));
  words.push_back(program.string());
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  if (as_user < 0 && Spawn(argv, directory, out_fd, err_fd, in_fd, child)) {
    Started().push_back(child);
    return child;
  }
  // As another user, or to tell by the exit code why the spawn failed.
  child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      if (signal_number != SIGKILL && signal_number != SIGSTOP) ::signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();  // no controlling terminal
    ::dup2(in_fd >= 0 ? in_fd : ::open("/dev/null", O_RDONLY), 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (as_user >= 0) {
      auto id = static_cast<uid_t>(as_user);
      if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(125);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Started().push_back(child);
  return child;
}

// Follows the shell's convention for a program ended by a signal: SIGKILL, number 9, gives 128 + 9
// = 137.
int ExitCodeOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

testing::AssertionResult WaitStatusWithin(pid_t process, std::chrono::milliseconds limit,
                                          int& status) {
  testing::AssertionResult ended =
      Eventually([&] { return ::waitpid(process, &status, WNOHANG) != 0; }, limit);
  if (!ended) {
    ::kill(process, SIGKILL);
    ::waitpid(process, &status, 0);
  }
  return ended;
}

int WaitWithin(pid_t process, std::chrono::milliseconds limit) {
  int status = 0;
  if (!WaitStatusWithin(process, limit, status)) return kStillRunning;
  return ExitCodeOf(status);
}

namespace {

// The child wrote through a descriptor that shares this file's offset, so reading has to start
// with a rewind. Takes the file over and closes it.
std::string Slurp(FILE* file) {
  std::string text;
  ::rewind(file);
  char buffer[4096];
  std::size_t count;
  while ((count = ::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  ::fclose(file);
  return text;
}

// Runs the program; wait(child) gives its exit code.
template <typename WaitFor>
ProcessResult RunOnce(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, int as_user, WaitFor& wait) {
  FILE* out = ::tmpfile();
  FILE* err = ::tmpfile();
  pid_t child = StartProcess(program, arguments, directory, ::fileno(out), ::fileno(err), as_user);
  ProcessResult result;
  // The files are read only after the wait, when the child has written all it will.
  result.exit_code = wait(child);
  result.out = Slurp(out);
  result.err = Slurp(err);
  return result;
}

// Wine now and then fails to start a program at all: it ends with 1 and
// nothing written (seen about once in a few thousand starts, on busy
// machines). None of the programs ends so: each writes before it ends with 1.
// Such a run is the runner's failure, not the program's, and is run again
// once, with a note.
bool RunnerFailedToStart(const std::filesystem::path& program, const ProcessResult& result) {
  return ThroughRunner() && program.string().ends_with(Setting("PARMPATCH_TEST_SUFFIX")) &&
         result.exit_code == 1 && result.out.empty() && result.err.empty();
}

template <typename WaitFor>
ProcessResult Run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory, int as_user, WaitFor wait) {
  ProcessResult result = RunOnce(program, arguments, directory, as_user, wait);
  if (RunnerFailedToStart(program, result)) {
    std::fprintf(stderr, "note: %s ended with 1 and wrote nothing under %s; run again\n",
                 program.filename().c_str(), Setting("PARMPATCH_TEST_RUNNER").c_str());
    // The second result stands, even if it looks like the first.
    result = RunOnce(program, arguments, directory, as_user, wait);
  }
  return result;
}

}  // namespace

ProcessResult RunProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, int as_user) {
  return Run(program, arguments, directory, as_user, [](pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return ExitCodeOf(status);
  });
}

ProcessResult RunProcessWithin(std::chrono::milliseconds limit,
                               const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& directory, int as_user) {
  // The limit holds for each attempt: a repeated run gets the full time again.
  return Run(program, arguments, directory, as_user,
             [limit](pid_t child) { return WaitWithin(child, limit); });
}

// status is the raw wait status from pclose, not the exit code: exit 3 gives 768. Compare it with
// 0, or decode it first. Reading lasts until every holder of the pipe's write end has closed it,
// so a background process that keeps it delays the return.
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

std::filesystem::path UnderTest(const std::string& name, const std::filesystem::path& built_here) {
  if (!ThroughRunner()) return built_here;
  return std::filesystem::path(Setting("PARMPATCH_TEST_PROGRAMS")) /
         (name + Setting("PARMPATCH_TEST_SUFFIX"));
}

std::filesystem::path ProgramI() {
  return UnderTest("parmpatch-i", PARMPATCH_I_BINARY);
}
std::filesystem::path ProgramE() {
  return UnderTest("parmpatch-e", PARMPATCH_E_BINARY);
}
std::filesystem::path ProgramDump() {
  return UnderTest("parmdump", PARMDUMP_BINARY);
}
std::filesystem::path ProgramCommand() {
  return UnderTest("parmpatch", PARMPATCH_COMMAND_BINARY);
}
std::filesystem::path BuiltProgramI() {
  return PARMPATCH_I_BINARY;
}
std::filesystem::path BuiltProgramE() {
  return PARMPATCH_E_BINARY;
}

// The condition is not called again once it has held. WaitWithin relies on this, as its waitpid
// can collect the child only once.
testing::AssertionResult Eventually(const std::function<bool()>& condition,
                                    std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::milliseconds(1);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return testing::AssertionSuccess();
    std::this_thread::sleep_for(pause);
    // The pauses grow as 1, 2, 4, 8, 16 and then 20 ms: quick conditions are noticed early, slow
    // ones cost little polling.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  // One more look, since the condition may have come true during the last pause. It also means
  // that a limit of zero still checks once.
  if (condition()) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the condition did not hold within " << limit.count() << " ms";
}

}  // namespace testing_support
