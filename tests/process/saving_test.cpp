// Saving safely: permissions, links, devices, and no temporary file left
// behind; and argument lists of any length.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>

#include "tests/process/process_fixture.h"
#include "tests/support/fat_mount.h"
#include "tests/support/users.h"

namespace process_tests {
namespace {

using Saving = ProcessTest;

bool HasTemporaryFile(const std::set<std::string>& names) {
  for (const std::string& name : names) {
    if (name.starts_with(".")) return true;
  }
  return false;
}

unsigned Mode(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_P(Saving, ANewOutputIsPrivateAndAReplacedOneKeepsItsMode) {
  WriteImage(8);
  Write("p.txt", "MYID=QX1AAA\r\n");
  Write("OLD.bin", std::string(100, 'x'));
  ::chmod((dir() / "OLD.bin").c_str(), 0604);
  auto result = Run({"p.txt", "NEW", "p.txt", "OLD"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Mode(dir() / "NEW.bin"), 0600u);
  EXPECT_EQ(Mode(dir() / "OLD.bin"), 0604u);
  EXPECT_EQ(Read("OLD.bin"), Read("NEW.bin"));
  EXPECT_EQ(Read("OLD.bin").size(), 32768u);
  EXPECT_FALSE(HasTemporaryFile(Listing()));
}

TEST_P(Saving, ASymbolicLinkIsFollowedAndStaysALink) {
  WriteImage(9);
  Write("p.txt", "MYID=QX1AAA\r\n");
  fs::create_directory(dir() / "real");
  Write("real/target.bin", "old");
  ::chmod((dir() / "real/target.bin").c_str(), 0644);
  fs::create_symlink("real/target.bin", dir() / "link.bin");
  auto result = Run({"p.txt", "link.bin"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(dir() / "link.bin"));
  EXPECT_EQ(fs::read_symlink(dir() / "link.bin"), "real/target.bin");
  std::vector<std::uint8_t> saved = Read("real/target.bin");
  ASSERT_EQ(saved.size(), 32768u);
  EXPECT_EQ(std::string(saved.begin() + expected::kMyid, saved.begin() + expected::kMyid + 6),
            "QX1AAA");
  EXPECT_EQ(Mode(dir() / "real/target.bin"), 0644u);
  EXPECT_FALSE(HasTemporaryFile(Listing()));
  EXPECT_EQ(Listing(dir() / "real"), (std::set<std::string>{"target.bin"}));
}

TEST_P(Saving, ALinkWhoseTargetDoesNotExistYetCreatesTheTarget) {
  WriteImage(9);
  Write("p.txt", "");
  fs::create_directory(dir() / "real");
  fs::create_symlink("real/first.bin", dir() / "link.bin");
  fs::create_symlink("nodir/x.bin", dir() / "lost.bin");
  auto result = Run({"p.txt", "link.bin", "p.txt", "lost.bin"});
  EXPECT_EQ(result.exit_code, 73);
  EXPECT_TRUE(result.err.ends_with("cannot create lost.bin: No such file or directory\n"))
      << result.err;
  EXPECT_TRUE(fs::is_symlink(dir() / "link.bin"));
  EXPECT_TRUE(fs::is_symlink(dir() / "lost.bin"));
  EXPECT_EQ(Read("real/first.bin").size(), 32768u);
  EXPECT_EQ(Mode(dir() / "real/first.bin"), 0600u);
  EXPECT_EQ(Listing(dir() / "real"), (std::set<std::string>{"first.bin"}));
  EXPECT_FALSE(HasTemporaryFile(Listing()));
}

// The screen's lines as they reach standard error: 80 columns each, without
// trailing blanks.
std::string ScreenRows(const std::string& text) {
  std::string rows;
  for (std::size_t at = 0; at < text.size(); at += 80) {
    std::string row = text.substr(at, 80);
    while (row.ends_with(' ')) row.pop_back();
    rows += row + "\n";
  }
  return rows;
}

// A file that may not be written, a directory that may not be written: the
// refusal says which. A save goes through a temporary file beside the output,
// so a writable output in such a directory is refused too, and the message
// names the directory, not the file.
TEST_P(Saving, AnOutputThatMayNotBeWrittenIsRefusedEarly) {
  // Root may write every file and directory: as root the program runs as a
  // throwaway user, from a copy that user can reach wherever the build is.
  testing_support::ThrowawayUser throwaway;
  int user = -1;
  fs::path program = GetParam().binary();
  if (::geteuid() == 0) {
    ASSERT_TRUE(throwaway.made()) << throwaway.reason();
    user = throwaway.id();
    ::chmod(dir().c_str(), 0777);
    fs::create_directory(dir() / "bin");
    program = dir() / "bin" / program.filename();
    fs::copy_file(GetParam().binary(), program);
  }
  WriteImage(9);
  Write("p.txt", "");
  Write("LOCKED.bin", "old");
  ::chmod((dir() / "LOCKED.bin").c_str(), 0444);
  // The directory is open to all then: only a file of the runner's own is
  // taken there at all.
  if (user >= 0) {
    ASSERT_EQ(::chown((dir() / "LOCKED.bin").c_str(), throwaway.uid(), -1), 0);
  }
  fs::create_directory(dir() / "ro");
  Write("ro/OPEN.bin", "old");
  ::chmod((dir() / "ro/OPEN.bin").c_str(), 0666);
  ::chmod((dir() / "ro").c_str(), 0555);
  const std::string kDirectory =
      ": the directory is not writable (a save goes through a temporary file beside the output)";
  const std::pair<const char*, std::string> cases[] = {
      {"LOCKED", "cannot create LOCKED.bin: Permission denied"},
      {"ro/NEW", "cannot create ro/NEW.bin" + kDirectory},
      {"ro/OPEN", "cannot create ro/OPEN.bin" + kDirectory},
  };
  for (const auto& [argument, line] : cases) {
    SCOPED_TRACE(argument);
    auto result = testing_support::RunProcess(program, {"p.txt", argument}, dir(), user);
    EXPECT_EQ(result.exit_code, 73);
    EXPECT_TRUE(result.err.ends_with(ScreenRows(line))) << result.err;
  }
  EXPECT_EQ(testing_support::ReadText(dir() / "LOCKED.bin"), "old");
  EXPECT_EQ(testing_support::ReadText(dir() / "ro/OPEN.bin"), "old");
  EXPECT_EQ(Listing(dir() / "ro"), (std::set<std::string>{"OPEN.bin"}));
  EXPECT_FALSE(HasTemporaryFile(Listing()));
}

TEST_P(Saving, ADeviceIsWrittenInPlace) {
  WriteImage(10);
  Write("p.txt", "");
  auto null = Run({"p.txt", "/dev/./null"});
  EXPECT_EQ(null.exit_code, 0) << null.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A device that is full: the write fails, and the run ends with the
  // "Runtime error " line on standard output.
  auto full = Run({"p.txt", "/dev/./full"});
  EXPECT_EQ(full.exit_code, 101);
  EXPECT_EQ(full.out, "Runtime error 101 at 0003:0230.\r\n");
  for (const auto& entry : fs::directory_iterator("/dev")) {
    std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with(".null.") || name.starts_with(".full.")) << name;
  }
}

// A FIFO without a reader would block the open; it is refused at once
// instead. With a reader it is written in place.
TEST_P(Saving, AFifoWithoutAReaderIsRefusedAtOnce) {
  WriteImage(13);
  Write("p.txt", "");
  ASSERT_EQ(::mkfifo((dir() / "OUT.bin").c_str(), 0600), 0);
  auto refused = testing_support::RunProcessWithin(std::chrono::seconds(20), GetParam().binary(),
                                                   {"p.txt", "OUT"}, dir());
  EXPECT_EQ(refused.exit_code, 73);
  EXPECT_TRUE(refused.err.ends_with("cannot create OUT.bin: No such device or address\n"))
      << refused.err;

  int reader = ::open((dir() / "OUT.bin").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto written = Run({"p.txt", "OUT"});
  EXPECT_EQ(written.exit_code, 0) << written.err;
  std::string received = testing_support::Drain(reader);
  EXPECT_EQ(received.size(), 32768u);
  EXPECT_TRUE(fs::is_fifo(dir() / "OUT.bin"));
  EXPECT_FALSE(HasTemporaryFile(Listing()));
}

// Below a directory whose path is longer than PATH_MAX, an existing output is
// replaced as anywhere else: the save works on directory descriptors and
// never needs the whole path.
TEST_P(Saving, AnOutputBelowADirectoryDeeperThanPathMaxIsReplaced) {
  const std::string level(200, 'd');
  const int levels = PATH_MAX / 200 + 2;
  fs::path outside = fs::current_path();
  ASSERT_EQ(::chdir(dir().c_str()), 0);
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(::mkdir(level.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(level.c_str()), 0);
  }
  // Here, relative names only.
  examples::ImageBytes image;
  examples::GenerateImage(*GetParam().profile, 14, image);
  testing_support::WriteFile(release().image_name,
                             std::vector<std::uint8_t>(image.begin(), image.end()));
  testing_support::WriteFile("p.txt", "MYID=QX1DEP\r\n");
  testing_support::WriteFile("OUT.bin", "old");
  ::chmod("OUT.bin", 0640);
  auto result = testing_support::RunProcess(GetParam().binary(), {"p.txt", "OUT"}, ".");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::uint8_t> saved = testing_support::ReadFile("OUT.bin");
  EXPECT_EQ(saved.size(), 32768u);
  EXPECT_EQ(Mode("OUT.bin"), 0640u);
  auto entries = std::distance(fs::directory_iterator("."), fs::directory_iterator());
  EXPECT_EQ(entries, 3) << "no temporary file";
  // The tree is too deep for a removal by whole paths: level by level.
  for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path().filename());
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(::rmdir(level.c_str()), 0);
  }
  ASSERT_EQ(::chdir(outside.c_str()), 0);
}

// A FAT file system (a USB stick, an SD card) cannot store a mode or an
// owner: the saves go on, of a new image and over an earlier one, and give
// the bytes saved elsewhere.
TEST_P(Saving, ASaveOntoFatGivesTheSameBytesAsElsewhere) {
  WriteImage(15);
  Write("p.txt", "MYID=QX1FAT\r\nPWRD=" + std::string(80, 'F') + "\r\n");
  testing_support::FatMount fat(dir() / "FAT");
  if (!fat.mounted()) GTEST_SKIP() << fat.reason();
  Write("FAT/OLD.bin", "an earlier image");
  auto result = Run({"p.txt", "FAT\\NEW", "p.txt", "FAT\\OLD", "p.txt", "HERE"});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  std::vector<std::uint8_t> here = Read("HERE.bin");
  ASSERT_EQ(here.size(), 32768u);
  EXPECT_EQ(Read("FAT/NEW.bin"), here);
  EXPECT_EQ(Read("FAT/OLD.bin"), here);
  EXPECT_EQ(Listing(dir() / "FAT"), (std::set<std::string>{"NEW.bin", "OLD.bin"}));
}

// An output name with nothing before its extension, which DOS cannot create
// either, is refused before anything is saved (before, "\" saved a hidden
// "/.bin" in the root directory).
TEST_P(Saving, AnOutputNameWithNoFileNameIsRefused) {
  WriteImage(16);
  Write("p.txt", "");
  fs::create_directory(dir() / "dir");
  const std::pair<const char*, const char*> cases[] = {
      {"", ".bin"}, {"dir\\", "dir\\.bin"}, {"\\", "\\.bin"}, {"dir\\.BIN", "dir\\.BIN"}};
  std::set<std::string> before = Listing();
  for (const auto& [argument, shown] : cases) {
    SCOPED_TRACE(shown);
    auto result = Run({"p.txt", argument});
    EXPECT_EQ(result.exit_code, 73) << result.err;
    EXPECT_TRUE(result.err.ends_with(std::string("cannot create ") + shown + ": no file name\n"))
        << result.err;
    EXPECT_EQ(result.err.find("saving: "), std::string::npos) << result.err;
  }
  EXPECT_EQ(Listing(), before);
  EXPECT_TRUE(fs::is_empty(dir() / "dir"));
}

TEST_P(Saving, AnOddLastArgumentIsIgnored) {
  WriteImage(11);
  Write("p.txt", "");
  auto result = Run({"p.txt", "OUT", "IGNORED_LAST_ARGUMENT.TXT"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Listing(),
            (std::set<std::string>{std::string(release().image_name), "p.txt", "OUT.bin"}));
}

TEST_P(Saving, MoreThan255ArgumentsAreAllProcessedInOrder) {
  WriteImage(12);
  constexpr int kPairs = 130;
  std::vector<std::string> arguments;
  for (int k = 1; k <= kPairs; ++k) {
    // Odd pairs set PA02, even pairs PA03: each output carries the latest of
    // both, which holds only when the pairs ran in order.
    Write("p" + std::to_string(k) + ".txt", (k % 2 == 1 ? "PA02=" : "PA03=") + std::to_string(k));
    arguments.push_back("p" + std::to_string(k) + ".txt");
    arguments.push_back("o" + std::to_string(k));
  }
  auto result = Run(arguments);
  ASSERT_EQ(result.exit_code, 0) << result.err.substr(result.err.size() - 300);
  for (int k = 1; k <= kPairs; ++k) {
    SCOPED_TRACE(k);
    std::vector<std::uint8_t> out = Read("o" + std::to_string(k) + ".bin");
    ASSERT_EQ(out.size(), 32768u);
    int odd = k % 2 == 1 ? k : k - 1;
    EXPECT_EQ(out[161], odd);  // PA02, low byte
    if (k >= 2) {
      EXPECT_EQ(out[163], k % 2 == 0 ? k : k - 1);  // PA03
    }
  }
  EXPECT_FALSE(HasTemporaryFile(Listing()));
}

INSTANTIATE_TEST_SUITE_P(Programs, Saving, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
