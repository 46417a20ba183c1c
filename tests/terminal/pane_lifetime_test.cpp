// A tmux server that a test starts ends with the test, also when the test is
// killed and cannot clean up itself (ctest's time limit sends SIGKILL): the
// server, the pane's shell, the program in it and a process that left its
// parent (setsid) all end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/work_directory.h"

namespace {

using testing_support::Eventually;
using testing_support::ReadText;

bool Gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// What the killed test saw: the server, the pane's shell, the program, the
// process that left its parent.
using Pids = std::array<pid_t, 4>;

// Runs in the child: starts a pane as a test does, tells its processes,
// then waits to be killed. It never returns.
[[noreturn]] void StartAPaneAndWait(const std::filesystem::path& directory, int report) {
  Pids pids{-1, -1, -1, -1};
  {
    std::string program = testing_support::ShellQuote(testing_support::ProgramI().string());
    testing_support::TmuxPane pane(
        directory, testing_support::ProgramI(),
        testing_support::RunLine{
            "setsid sleep 600 </dev/null >/dev/null 2>&1 & echo $! >left.pid; " + program +
            "; code=$?"});
    if (pane.WaitForLine(24, "Enter Patch Control File Name:")) {
      pids[0] = std::atoi(pane.Tmux("display-message -p '#{pid}'").out.c_str());
      pids[1] = std::atoi(pane.Tmux("display-message -p -t run '#{pane_pid}'").out.c_str());
      pids[2] = pane.ProgramPid();
      pids[3] = std::atoi(ReadText(directory / "left.pid").c_str());
    }
    (void)!::write(report, pids.data(), sizeof pids);
    for (;;) ::pause();
  }
}

TEST(PaneLifetime, TheServerAndAllItRanEndWhenTheTestIsKilled) {
  ASSERT_TRUE(testing_support::TmuxAvailable()) << "tmux is needed for the terminal tests";
  testing_support::WorkDirectory dir;
  dir.WriteImage(3);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    ::close(report[0]);
    StartAPaneAndWait(dir.path(), report[1]);
  }
  ::close(report[1]);
  Pids pids{};
  ssize_t got = ::read(report[0], pids.data(), sizeof pids);
  ::close(report[0]);
  ASSERT_EQ(::kill(test, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(test, &status, 0), test);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof pids)) << "the pane did not start";
  const char* what[] = {"the tmux server", "the pane's shell", "the program",
                        "the process that left its parent"};
  for (std::size_t i = 0; i < pids.size(); ++i) ASSERT_GT(pids[i], 0) << what[i] << " was not seen";
  EXPECT_TRUE(Eventually([&] { return std::all_of(pids.begin(), pids.end(), Gone); }));
  for (std::size_t i = 0; i < pids.size(); ++i) {
    EXPECT_TRUE(Gone(pids[i])) << what[i] << " is still there";
  }
}

}  // namespace
