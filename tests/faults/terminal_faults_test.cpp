// Real disk faults met in interactive mode, in a real terminal (a tmux pane of
// 80x25 on a private tmux server): a full disk ends the run with the
// "Runtime error " line and the terminal as it was; a read-only disk makes
// the output question ring and ask again. The mounts need root; elsewhere the
// tests are skipped and say why.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/terminal_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WriteFile;

// parmpatch-i in interactive mode in a pane.
class Pane : public testing_support::TmuxPane {
 public:
  explicit Pane(const fs::path& directory) : TmuxPane(directory, testing_support::ProgramI(), "") {}
};

class TerminalFaults : public terminal_fault_tests::TerminalTest {
 protected:
  void SetUp() override { Prepare(9); }
  void TearDown() override {
    if (mounted_) ::umount2(disk().c_str(), MNT_DETACH);
  }
  fs::path disk() const { return dir_ / "DISK"; }
  // A small tmpfs under DISK; false (with the reason) where mounting is not
  // allowed.
  bool Mount(const char* size, std::string& reason) {
    fs::create_directory(disk());
    std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", disk().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) reason = std::strerror(errno);
    return mounted_;
  }

  bool mounted_ = false;
};

const std::string kPatchPrompt = "Enter Patch Control File Name:";
const std::string kOutputPrompt = "Enter name of the binary output file:";

TEST_F(TerminalFaults, AFullDiskEndsWithTheRuntimeErrorLineAndTheTerminalRestored) {
  std::string reason;
  if (!Mount("16k", reason)) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << reason << ")";
  Pane pane(dir_.path());
  ASSERT_TRUE(pane.WaitForLine(24, kPatchPrompt));
  pane.Answer("p.txt");
  ASSERT_TRUE(pane.WaitForLine(24, kOutputPrompt));
  pane.Answer("disk\\out");
  EXPECT_EQ(pane.ExitCode(), 101);
  pane.ExpectTerminalAsBefore();
  std::vector<std::string> lines = pane.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Runtime error 101 at 0003:0230."), lines.end())
      << pane.Dump();
  EXPECT_TRUE(fs::is_empty(disk())) << "no partial image, no temporary file";
}

TEST_F(TerminalFaults, AReadOnlyDiskRingsAndAsksForTheOutputAgain) {
  std::string reason;
  if (!Mount("64k", reason)) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << reason << ")";
  ASSERT_EQ(::mount(nullptr, disk().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  Pane pane(dir_.path());
  ASSERT_TRUE(pane.WaitForLine(24, kPatchPrompt));
  pane.Answer("p.txt");
  ASSERT_TRUE(pane.WaitForLine(24, kOutputPrompt));
  pane.Type("disk\\out");
  ASSERT_TRUE(pane.WaitForLine(24, kOutputPrompt + " DISK\\OUT"));
  pane.Key("Enter");
  // Refused: the question again, with an empty field.
  ASSERT_TRUE(pane.WaitForLine(24, kOutputPrompt));
  pane.Answer("");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
  EXPECT_TRUE(fs::is_empty(disk()));
}

}  // namespace
