// parmpatch-i (this test program's release) in a real terminal: each test
// gets a work directory with the release's image and p.txt, and needs tmux.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/tmux.h"
#include "tests/support/work_directory.h"

namespace terminal_fault_tests {

class TerminalTest : public ::testing::Test {
 protected:
  // The image of the given seed, and p.txt that sets MYID=QX1TTY.
  void Prepare(unsigned seed) {
    ASSERT_TRUE(testing_support::TmuxAvailable()) << "tmux is needed for the terminal tests";
    dir_.WriteImage(seed);
    testing_support::WriteFile(dir_ / "p.txt", "MYID=QX1TTY\r\n");
  }

  testing_support::WorkDirectory dir_;
};

}  // namespace terminal_fault_tests
