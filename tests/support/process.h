// Runs a built program as a process, the way a user or cron would: in a
// directory of the test's choosing, with no controlling terminal and no
// standard input, every signal at its default action, standard output and
// standard error captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exit_code = -1;  // 128 + the signal when it was killed
  std::string out;     // standard output
  std::string err;     // standard error: the screen, without a terminal
};

// Starts the program as RunProcess does, its standard output and standard
// error going to the given descriptors, its standard input from in_fd
// (/dev/null when -1); returns its process id. A process so started that
// still runs when its test ends (an assertion failed before the test ended
// it) is killed and reaped then: none is left waiting behind the test.
pid_t StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, int out_fd, int err_fd, int as_user = -1,
                   int in_fd = -1);
// The exit code of a process from its wait status: 128 + the signal when a
// signal ended it.
int ExitCodeOf(int wait_status);

// as_user >= 0: the program runs under that user and group id, for tests of
// permissions that root would not meet (needs root).
ProcessResult RunProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, int as_user = -1);

// As RunProcess, but a program still running after the limit is killed
// (SIGKILL) and its exit code is kStillRunning: a test of a wait that must
// end fails instead of hanging.
inline constexpr int kStillRunning = -2;
ProcessResult RunProcessWithin(std::chrono::milliseconds limit,
                               const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& directory, int as_user = -1);

// Polls the condition until it holds or the limit has passed (looking again
// after 1 ms at first, then less often, at most every 20 ms). Holds the
// condition's last value; a failure says how long it was waited for, e.g.
//   ASSERT_TRUE(Eventually([&] { return Done(); })) << "what was waited for";
testing::AssertionResult Eventually(const std::function<bool()>& condition,
                                    std::chrono::milliseconds limit = std::chrono::seconds(30));

// Waits for the process to end, at most until the limit (then SIGKILL and
// kStillRunning); its exit code otherwise.
int WaitWithin(pid_t process, std::chrono::milliseconds limit);
// The same, its wait status given in status, for a test that must tell an
// exit from a signal; a failure when the limit passed (the process then
// killed and reaped).
testing::AssertionResult WaitStatusWithin(pid_t process, std::chrono::milliseconds limit,
                                          int& status);

// A user without rights to others' files, for as_user.
inline constexpr int kNobody = 65534;

// A shell command's exit status (as pclose gives it) and its standard output
// and standard error together.
struct CommandResult {
  int status = -1;
  std::string out;
};
CommandResult Shell(const std::string& command);

// The programs under test: this build's, or another build's run through a
// runner (the Windows build under Wine), named by the environment:
// PARMPATCH_TEST_PROGRAMS their directory, PARMPATCH_TEST_SUFFIX the suffix
// of their names (".exe"), PARMPATCH_TEST_RUNNER the program that runs them
// (the program's path and its arguments follow it). The same tests then run
// against either.
std::filesystem::path ProgramI();
std::filesystem::path ProgramE();
std::filesystem::path ProgramDump();
std::filesystem::path ProgramCommand();  // parmpatch
// Any program of the name under test: built_here, or the other build's
// program of the name when the tests run through a runner.
std::filesystem::path UnderTest(const std::string& name, const std::filesystem::path& built_here);
// Whether the programs under test are another build's, run through a runner.
bool ThroughRunner();
// The last line of a patcher's usage: where to read more, "see man NAME",
// or for the Windows programs "see README.txt beside NAME.exe".
std::string SeeMoreLine(const std::string& program_name);
// The lines of a program's output, each without its line feed; a last line
// that no line feed ends is left out.
std::vector<std::string> TextLines(const std::string& text);
// The same, with a last line that no line feed ends.
std::vector<std::string> SplitLines(const std::string& text);
// What is left in a pipe whose writers have gone, or what a non-blocking
// descriptor holds now; the descriptor is closed.
std::string Drain(int descriptor);
// The program as a shell command (quoted), after its runner when it has one.
std::string CommandFor(const std::filesystem::path& program);
// This build's own programs, whatever is under test.
std::filesystem::path BuiltProgramI();
std::filesystem::path BuiltProgramE();

}  // namespace testing_support
