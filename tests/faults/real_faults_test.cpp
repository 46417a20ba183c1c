// Real faults of the file system, against the built programs: a disk that
// fills up during the save, a read-only disk, and directories where files are
// expected. The mounts need root (CAP_SYS_ADMIN); elsewhere those tests are
// skipped and say why.
#include <cerrno>
#include <cstring>
#include <string>

#include "tests/process/process_fixture.h"
#include "tests/support/in_process.h"
#include "tests/support/tmpfs_mount.h"
#include "tests/support/work_directory.h"

namespace process_tests {
namespace {

using testing_support::TmpfsMount;

// A macro and not a function, because GTEST_SKIP returns from the function it is expanded in: in a
// helper it would leave only the helper, and the test would go on without its mount. The caller
// supplies the closing semicolon.
#define SKIP_UNLESS_MOUNTED(mount)                                       \
  if (!(mount).mounted())                                                \
  GTEST_SKIP() << "a tmpfs cannot be mounted here (" << (mount).reason() \
               << "); this test needs root with the right to mount"

using RealFaults = ProcessTest;

const std::string kEarlier = "an earlier output, to be kept";

TEST_P(RealFaults, AFullDiskStopsTheSaveWith101AndLeavesNoPartialImage) {
  WriteImage(3);
  Write("p.txt", "MYID=QX1FUL\r\n");
  TmpfsMount full(dir() / "FULL", "16k");  // less than the 32768 bytes of an image
  SKIP_UNLESS_MOUNTED(full);
  // Written after the mount, since a file put in FULL earlier would be hidden beneath the tmpfs.
  // It also takes its share of the 16384 bytes.
  Write("FULL/OLD.bin", kEarlier);
  struct Case {
    const char* output;
    const char* file;
  };
  // NEW has no file yet, OLD has one: a failed save must neither create the first nor damage the
  // second.
  for (Case c : {Case{"FULL\\NEW", "NEW.bin"}, Case{"FULL\\OLD", "OLD.bin"}}) {
    SCOPED_TRACE(c.output);
    auto result = Run({"p.txt", c.output});
    EXPECT_EQ(result.exit_code, 101) << result.err;
    EXPECT_EQ(result.out, "Runtime error 101 at 0003:0230.\r\n");
    // Only the start of the name is matched, so an extension after it, as in FULL\NEW.bin, does
    // not matter.
    EXPECT_NE(result.err.find(std::string("saving: ") + c.output), std::string::npos) << result.err;
    EXPECT_EQ(Listing(dir() / "FULL"), (std::set<std::string>{"OLD.bin"}))
        << "no partial image and no temporary file";
    std::vector<std::uint8_t> old = Read("FULL/OLD.bin");
    EXPECT_EQ(std::string(old.begin(), old.end()), kEarlier);
  }
}

TEST_P(RealFaults, AReadOnlyDiskRefusesTheCreateWith73) {
  WriteImage(4);
  Write("p.txt", "MYID=QX1ROD\r\n");
  TmpfsMount disk(dir() / "RO", "64k");
  SKIP_UNLESS_MOUNTED(disk);
  // Must come before MakeReadOnly, after which the disk takes no more files.
  Write("RO/OLD.bin", kEarlier);
  ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
  for (const char* output : {"RO\\NEW", "RO\\OLD"}) {
    SCOPED_TRACE(output);
    auto result = Run({"p.txt", output});
    EXPECT_EQ(result.exit_code, 73) << result.err;
    EXPECT_NE(
        result.err.find(std::string("cannot create ") + output + ".bin: Read-only file system"),
        std::string::npos)
        << result.err;
    // Unlike on the full disk, where "saving: " is shown before the failure, the run ends here at
    // the create.
    EXPECT_EQ(result.err.find("saving: "), std::string::npos) << "nothing is saved";
    EXPECT_EQ(Listing(dir() / "RO"), (std::set<std::string>{"OLD.bin"}));
  }
}

TEST_P(RealFaults, ADirectoryWhereAFileIsExpectedIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* directory;  // made before the run
    int exit_code;
    std::string shown;
  };
  // Named, and declared before the cases, because the last case keeps a pointer into it through
  // c_str().
  const std::string image_name(release().image_name);
  const Case cases[] = {
      {"as the patch control file", {"DIR", "OUT"}, "DIR", 66, "cannot open DIR: Is a directory"},
      {"as the output",
       {"p.txt", "OUT.BIN"},
       "OUT.BIN",
       73,
       "cannot create OUT.BIN: Is a directory"},
      {"as the image",
       {"p.txt", "OUT"},
       image_name.c_str(),
       66,
       "Error detected with reading " + image_name + "\n\nProgram haltet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, including its directory, which would otherwise still stand
    // where this case expects a file.
    for (const auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
    WriteImage(5);
    Write("p.txt", "MYID=QX1DIR\r\n");
    // Matters for the image case: WriteImage has just made a file of that name, and
    // create_directory would fail on it. For DIR and OUT.BIN there is nothing to remove, which is
    // no error.
    fs::remove(dir() / c.directory);
    fs::create_directory(dir() / c.directory);
    auto result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_NE(result.err.find(c.shown), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(fs::is_directory(dir() / c.directory));
    EXPECT_FALSE(fs::exists(dir() / "OUT.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, RealFaults, testing::ValuesIn(kPrograms), ProgramName);

// Interactive mode, in-process with typed keys (this test binary is built
// with the 1.22i profile): the refused create rings the bell once and asks
// again; Enter alone then ends the run.
TEST(RealFaultsInteractive, AReadOnlyDiskRingsAndAsksForTheOutputAgain) {
  // Declared before the disk, so it is destroyed after it: the mount object goes before the
  // directory that holds its mount point.
  testing_support::WorkDirectory dir;
  dir.WriteImage(4);
  testing_support::WriteFile(dir / "p.txt", "MYID=QX1ROD\r\n");
  TmpfsMount disk(dir / "RO", "64k");
  SKIP_UNLESS_MOUNTED(disk);
  ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
  // The baseline: p.txt is accepted, then Enter alone at the output question ends the run. The
  // second run differs only by the refused name typed in between.
  testing_support::InProcessResult clean =
      testing_support::RunInProcess({}, testing_support::Keys("p.txt\r\r"));
  testing_support::InProcessResult refused =
      testing_support::RunInProcess({}, testing_support::Keys("p.txt\rro\\out\r\r"));
  EXPECT_EQ(clean.exit_code, 0);
  EXPECT_EQ(refused.exit_code, 0);
  // Compared with the baseline, so bells that both runs ring do not count.
  EXPECT_EQ(refused.screen.bells, clean.screen.bells + 1);
  EXPECT_TRUE(refused.runtime_error_line.empty());
  EXPECT_TRUE(fs::is_empty(dir / "RO"));
}

}  // namespace
}  // namespace process_tests
