// Standard error as each run in one process is given it: what a run learnt of
// the descriptor (a pipe, written through a non-blocking description of its
// own) is not used by the next run, whose standard error is another file
// under the same number. In-process, as a test harness or an embedding
// program runs the entries one after another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/faults/command_in_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadText;

// parmpatch with an unknown subcommand, its standard error on the given
// descriptor: it says so there and ends with 64.
int RunWithStandardError(int descriptor) {
  return RunCommandInProcess({"bogus"}, descriptor);
}

TEST(StandardError, EachRunWritesToTheStandardErrorItIsGiven) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  EXPECT_EQ(RunWithStandardError(pipe_ends[1]), 64);
  ::close(pipe_ends[1]);
  // What the run wrote is in the pipe; its own description of the pipe may
  // outlive it in this process, so the pipe is read without waiting for its
  // end.
  ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  std::string through_pipe = testing_support::Drain(pipe_ends[0]);
  EXPECT_NE(through_pipe.find("bogus"), std::string::npos) << through_pipe;

  testing_support::TempDir errors;
  int file = ::open((errors / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  EXPECT_EQ(RunWithStandardError(file), 64);
  ::close(file);
  EXPECT_EQ(ReadText(errors / "err"), through_pipe);
}

}  // namespace
