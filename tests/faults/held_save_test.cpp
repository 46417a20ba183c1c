// The save looked at from outside while it is under way: the write of the
// image is held half done at its system call, and the test, as a watcher on the same
// machine would, looks at the directory meanwhile or changes it. In-process,
// with each firmware profile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "examples/image_generator.h"
#include "tests/faults/command_in_process.h"
#include "tests/support/in_process.h"
#include "tests/support/process.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/temp_dir.h"
#include "tests/support/work_directory.h"
#include "verification/this_profile.h"

namespace {

namespace fs = std::filesystem;
namespace faults = testing_support::faults;
using testing_support::ReadFile;
using testing_support::ReadText;
using testing_support::WriteFile;

class HeldSave : public ::testing::Test {
 protected:
  HeldSave() {
    dir_.WriteImage(21);
    WriteFile(dir_ / "P.TXT", "MYID=QX1HLD\r\nPWRD=" + std::string(80, 'S') + "\r\n");
  }
  ~HeldSave() override { faults::Disarm(); }

  // Runs P.TXT to the output with the first write of the image held; while it
  // is held, watch() runs.
  testing_support::InProcessResult RunHeld(const std::string& output, void (*watch)()) {
    faults::Arm({faults::Target::kOutputWrite, 1, 0, watch});
    testing_support::InProcessResult result = testing_support::RunInProcess({"P.TXT", output});
    faults::Disarm();
    return result;
  }

  testing_support::WorkDirectory dir_;
};

struct Seen {
  int temporaries = 0;
  unsigned mode = 0;
  uid_t owner = 0;
  long long size = 0;
  std::string output;  // what the output name held meanwhile
};
Seen seen;

void LookAtTheTemporaryFile() {
  seen = Seen{};
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(".OUT.bin.")) continue;
    struct stat info {};
    ASSERT_EQ(::lstat(name.c_str(), &info), 0);
    ++seen.temporaries;
    seen.mode = info.st_mode & 07777;
    seen.owner = info.st_uid;
    seen.size = info.st_size;
  }
  seen.output = ReadText("OUT.bin");
}

// A file that is replaced keeps its mode (and, for root, its owner), but only
// once the image is complete and synced: while the temporary file holds a part
// of the image, it is its owner's alone.
TEST_F(HeldSave, TheTemporaryFileIsPrivateWhileItHoldsAPart) {
  WriteFile(dir_ / "OUT.bin", "an earlier image");
  ::chmod((dir_ / "OUT.bin").c_str(), 0644);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir_ / "OUT.bin").c_str(), testing_support::kNobody, 0), 0);
  }

  testing_support::InProcessResult result = RunHeld("OUT", LookAtTheTemporaryFile);
  ASSERT_EQ(result.exit_code, 0) << result.runtime_error_line;
  EXPECT_EQ(seen.temporaries, 1);
  EXPECT_EQ(seen.mode, 0600u);
  EXPECT_EQ(seen.owner, ::geteuid());
  EXPECT_EQ(seen.size, 16384);
  EXPECT_EQ(seen.output, "an earlier image");

  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "OUT.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  if (root) {
    EXPECT_EQ(info.st_uid, static_cast<uid_t>(testing_support::kNobody));
  }
  EXPECT_EQ(ReadFile(dir_ / "OUT.bin").size(), 32768u);
}

void SwapTheDirectory() {
  fs::rename("SUB", "SUB.OLD");
  fs::create_directory("ELSEWHERE");
  fs::create_directory_symlink("ELSEWHERE", "SUB");
}

// The output's directory is opened once: renaming it and putting a link to
// another place under its name during the save does not carry the image
// there.
TEST_F(HeldSave, APathSwappedDuringTheSaveCannotRedirectIt) {
  fs::create_directory(dir_ / "SUB");
  testing_support::InProcessResult result = RunHeld("SUB\\OUT", SwapTheDirectory);
  ASSERT_EQ(result.exit_code, 0) << result.runtime_error_line;
  EXPECT_TRUE(fs::is_empty(dir_ / "ELSEWHERE"));
  std::vector<std::uint8_t> saved = ReadFile(dir_ / "SUB.OLD" / "OUT.bin");
  ASSERT_EQ(saved.size(), 32768u);
  EXPECT_EQ(std::string(saved.begin() + 134, saved.begin() + 140), "QX1HLD");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "SUB.OLD"))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"OUT.bin"});
}

// A failed sync of the output's directory is reported as a failed close of
// the output: the rename may not survive a power cut. The name already holds
// the complete new image.
TEST_F(HeldSave, AFailedSyncOfTheDirectoryIsAFailedClose) {
  WriteFile(dir_ / "OUT.bin", "an earlier image");
  faults::Arm({faults::Target::kDirectorySync, 1, EIO});
  testing_support::InProcessResult result = testing_support::RunInProcess({"P.TXT", "OUT"});
  faults::Disarm();
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(result.runtime_error_line, "Runtime error 005 at 0003:0250.\r\n");
  EXPECT_EQ(ReadFile(dir_ / "OUT.bin").size(), 32768u);
}

// The same for parmpatch apply: the output is written, but a failed sync of
// its directory is told and ends the run with 74.
TEST_F(HeldSave, AFailedSyncOfTheDirectoryIsAnErrorOfParmpatchApply) {
  WriteFile(dir_ / "OUT.bin", "an earlier image");
  const std::string image_name(testing_support::ThisProfile().default_image_name);
  testing_support::TempDir errors;
  int err = ::open((errors / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(err, 0);
  faults::Arm({faults::Target::kDirectorySync, 1, EIO});
  int exit_code = RunCommandInProcess({"apply", "-o", "OUT.bin", image_name, "P.TXT"}, err);
  faults::Disarm();
  ::close(err);
  EXPECT_EQ(exit_code, 74);
  EXPECT_EQ(ReadText(errors / "err"),
            "parmpatch: cannot sync the directory of the output: Input/output error\n");
  std::vector<std::uint8_t> saved = ReadFile(dir_ / "OUT.bin");
  ASSERT_EQ(saved.size(), 32768u);
  EXPECT_EQ(std::string(saved.begin() + 134, saved.begin() + 140), "QX1HLD");
}

// Interactive mode: a name that is ambiguous, and a FIFO without a reader as
// the output, ring the bell and ask again, as any name that cannot be opened.
TEST_F(HeldSave, RefusedNamesRingAndAskAgainInInteractiveMode) {
  WriteFile(dir_ / "p.txt", "MYID=QX1INT\r\n");
  WriteFile(dir_ / "node.txt", "MYID=QX1AAA\r\n");
  WriteFile(dir_ / "Node.txt", "MYID=QX1BBB\r\n");
  ASSERT_EQ(::mkfifo((dir_ / "FIFO.BIN").c_str(), 0600), 0);
  testing_support::InProcessResult clean =
      testing_support::RunInProcess({}, testing_support::Keys("p.txt\r\r"));
  ASSERT_EQ(clean.exit_code, 0);
  struct Case {
    const char* name;
    const char* keys;
  };
  for (Case c : {Case{"several files match", "node.txt\rp.txt\r\r"},
                 Case{"a FIFO without a reader", "p.txt\rfifo\r\r"}}) {
    SCOPED_TRACE(c.name);
    testing_support::InProcessResult refused =
        testing_support::RunInProcess({}, testing_support::Keys(c.keys));
    EXPECT_EQ(refused.exit_code, 0);
    EXPECT_EQ(refused.screen.bells, clean.screen.bells + 1);
    EXPECT_TRUE(refused.runtime_error_line.empty());
  }
  EXPECT_EQ(ReadText(dir_ / "node.txt"), "MYID=QX1AAA\r\n");
  EXPECT_TRUE(fs::is_fifo(dir_ / "FIFO.BIN"));
}

}  // namespace
