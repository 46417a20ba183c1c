// Another user of the same machine, and a shared directory like /tmp (sticky,
// writable by everybody): what that user plants there under the names a
// sysop gives is neither read as the sysop's patch control file nor filled
// with the node's password, whatever the system's fs.protected_* settings.
// The programs run as root and as an ordinary user; the ordinary user and
// the other user are throwaway users, so these tests need root.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/command/command_fixture.h"
#include "tests/process/process_fixture.h"
#include "tests/support/tmux.h"
#include "tests/support/users.h"

namespace process_tests {
namespace {

using namespace std::chrono_literals;

const std::string kUsersPassword(80, 'U');
const std::string kOthersPassword(80, 'X');
const std::string kPlanted = "planted by another user";
const std::string kOwners = "the drop box owner's";

struct Runner {
  const char* name;
  int as_user;  // -1: root
  uid_t uid;
};

class SharedDirectory : public ProcessTest {
 protected:
  void SetUp() override {
    if (!other_.made()) GTEST_SKIP() << other_.reason();
    if (!user_.made()) GTEST_SKIP() << user_.reason();
    // The ordinary user must reach the directories and the program.
    ::chmod(dir().c_str(), 0755);
    fs::create_directory(dir() / "bin");
    program_ = dir() / "bin" / GetParam().binary().filename();
    fs::copy_file(GetParam().binary(), program_);
    parmpatch_ = dir() / "bin" / "parmpatch";
    fs::copy_file(Parmpatch(), parmpatch_);
    fs::create_directory(shared());
    ::chmod(shared().c_str(), 01777);
    Write("secret", "root's own");
    ::chmod((dir() / "secret").c_str(), 0600);
    fs::create_directory(dir() / "rootonly");
    ::chmod((dir() / "rootonly").c_str(), 0700);
  }

  fs::path shared() const { return dir() / "tmp"; }
  uid_t other() const { return other_.uid(); }

  std::vector<Runner> Runners() const {
    return {{"as root", -1, 0}, {"as an ordinary user", user_.id(), user_.uid()}};
  }

  // An empty shared directory with the runner's image and patch control file.
  void Prepare(const Runner& runner) {
    for (const auto& entry : fs::directory_iterator(shared())) fs::remove_all(entry.path());
    WriteImage();
    fs::rename(dir() / release().image_name, shared() / release().image_name);
    Own(release().image_name, runner.uid);
    Plant("node.txt", "MYID=QX1NOD\r\nPWRD=" + kUsersPassword + "\r\n", runner.uid);
  }

  // Prepare, and a drop box "drop" of the other user's in the shared
  // directory, beside a directory "owners" of that user's (0755) with a file
  // of its own, 0666.
  void PrepareDropBox(const Runner& runner) {
    Prepare(runner);
    for (const char* name : {"drop", "owners"}) {
      fs::create_directory(shared() / name);
      Own(name, other());
    }
    ::chmod((shared() / "drop").c_str(), 01777);
    Plant("owners/out.bin", kOwners, other(), 0666);
  }

  void Own(const fs::path& name, uid_t owner) const {
    ASSERT_EQ(::lchown((shared() / name).c_str(), owner, owner), 0) << name;
  }
  void Plant(const fs::path& name, std::string_view content, uid_t owner, mode_t mode = 0644) {
    testing_support::WriteFile(shared() / name, content);
    ::chmod((shared() / name).c_str(), mode);
    Own(name, owner);
  }
  void PlantDirectory(const fs::path& name, uid_t owner, gid_t group, mode_t mode) {
    fs::create_directory(shared() / name);
    ASSERT_EQ(::chown((shared() / name).c_str(), owner, group), 0) << name;
    ASSERT_EQ(::chmod((shared() / name).c_str(), mode), 0) << name;
  }
  void PlantLink(const fs::path& name, const fs::path& target, uid_t owner) {
    fs::create_symlink(target, shared() / name);
    Own(name, owner);
  }
  void PlantFifo(const fs::path& name, uid_t owner) {
    ASSERT_EQ(::mkfifo((shared() / name).c_str(), 0666), 0);
    Own(name, owner);
  }
  // A file of the runner's elsewhere (0644), linked under NAME.
  void PlantHardLink(const fs::path& name, const fs::path& elsewhere, uid_t runner) {
    testing_support::WriteFile(elsewhere, "the runner's public file");
    ASSERT_EQ(::chown(elsewhere.c_str(), runner, runner), 0);
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0644), 0);
    ASSERT_EQ(::link(elsewhere.c_str(), (shared() / name).c_str()), 0);
  }
  // A reader of the entry NAME when it is a FIFO (else -1), so that a
  // program that took it would not wait, and what it wrote is seen.
  int ReaderIfFifo(const fs::path& name) const {
    const fs::path path = shared() / name;
    return fs::is_fifo(fs::symlink_status(path)) ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
  }
  // The reader (if any) got nothing; it is closed.
  static void ExpectNothingRead(int reader, const char* failure) {
    if (reader < 0) return;
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << failure;
    ::close(reader);
  }
  void PlantDevice(const fs::path& name, uid_t owner) {  // the same device as /dev/null
    ASSERT_EQ(::mknod((shared() / name).c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    Own(name, owner);
  }

  // A run that must end by itself: a program hanging on a FIFO fails the test.
  testing_support::ProcessResult RunAs(const Runner& runner,
                                       const std::vector<std::string>& arguments) const {
    return RunProgramAs(program_, runner, arguments);
  }
  testing_support::ProcessResult RunParmpatchAs(const Runner& runner,
                                                const std::vector<std::string>& arguments) const {
    return RunProgramAs(parmpatch_, runner, arguments);
  }

  // The same, with node.txt piped into the program's standard input.
  testing_support::ProcessResult RunPipedAs(const Runner& runner,
                                            const std::vector<std::string>& arguments) const {
    std::string line =
        "set -o pipefail; cat node.txt | " + testing_support::ShellQuote(program_.string());
    for (const std::string& argument : arguments)
      line += " " + testing_support::ShellQuote(argument);
    return testing_support::RunProcessWithin(20s, "/bin/bash", {"-c", line}, shared(),
                                             runner.as_user);
  }

  std::string Password(const std::string& output) const {
    std::vector<std::uint8_t> image = testing_support::ReadFile(shared() / output);
    if (image.size() != 32768u) return "not a whole image";
    return std::string(image.begin() + expected::kPwrd, image.begin() + expected::kPwrd + 80);
  }

  std::set<std::string> Temporaries() const {
    std::set<std::string> found;
    for (const std::string& name : Listing(shared())) {
      if (name.starts_with(".")) found.insert(name);
    }
    return found;
  }

 private:
  testing_support::ProcessResult RunProgramAs(const fs::path& program, const Runner& runner,
                                              const std::vector<std::string>& arguments) const {
    return testing_support::RunProcessWithin(20s, program, arguments, shared(), runner.as_user);
  }

  testing_support::ThrowawayUser other_;
  testing_support::ThrowawayUser user_;
  fs::path program_;
  fs::path parmpatch_;
};

struct Stat {
  uid_t owner;
  unsigned mode;
};

Stat StatOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return {info.st_uid, info.st_mode & 07777u};
}

// The output is NODE1.bin; every variant of that name in other letter case
// belongs to the other user, each a different trap. None is taken: the
// runner's own new file is created beside them.
TEST_P(SharedDirectory, PlantedCaseVariantsOfTheOutputAreNotTaken) {
  for (const Runner& runner : Runners()) {
    SCOPED_TRACE(runner.name);
    Prepare(runner);
    Plant("node1.bin", kPlanted, other(), 0666);
    PlantFifo("Node1.bin", other());  // with a reader, below
    PlantFifo("nODE1.bin", other());  // without one
    PlantLink("NoDe1.bin", dir() / "secret", other());
    PlantLink("NOde1.bin", dir() / "rootonly" / "made.bin", other());
    PlantDevice("nOdE1.bin", other());
    int reader = ::open((shared() / "Node1.bin").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    auto result = RunAs(runner, {"node.txt", "NODE1"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(result.err.ends_with("saving: NODE1.bin\n")) << result.err;
    EXPECT_EQ(Password("NODE1.bin"), kUsersPassword);
    Stat made = StatOf(shared() / "NODE1.bin");
    EXPECT_EQ(made.owner, runner.uid);
    EXPECT_EQ(made.mode, 0600u);

    ExpectNothingRead(reader, "the planted FIFO received the image");
    EXPECT_EQ(testing_support::ReadText(shared() / "node1.bin"), kPlanted);
    EXPECT_EQ(testing_support::ReadText(dir() / "secret"), "root's own");
    EXPECT_TRUE(fs::is_empty(dir() / "rootonly"));
    EXPECT_TRUE(Temporaries().empty());
  }
}

// The runner's own variant is the one replaced, the other user's beside it
// notwithstanding (the DOS behaviour for the user's own files).
TEST_P(SharedDirectory, TheUsersOwnCaseVariantIsReplaced) {
  for (const Runner& runner : Runners()) {
    SCOPED_TRACE(runner.name);
    Prepare(runner);
    Plant("Node1.bin", "the user's earlier image", runner.uid, 0640);
    Plant("node1.bin", kPlanted, other(), 0666);
    auto result = RunAs(runner, {"node.txt", "NODE1"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Password("Node1.bin"), kUsersPassword);
    EXPECT_EQ(StatOf(shared() / "Node1.bin").mode, 0640u);
    EXPECT_EQ(testing_support::ReadText(shared() / "node1.bin"), kPlanted);
    EXPECT_FALSE(fs::exists(shared() / "NODE1.bin"));
  }
}

// Under the exact name: the other user's file, FIFO, device or link is
// refused, and nothing is written anywhere. A link of the runner's own is
// followed.
TEST_P(SharedDirectory, AnotherUsersEntryUnderTheExactNameIsRefused) {
  struct Case {
    const char* name;
    std::function<void(uid_t owner)> plant;
  };
  const Case cases[] = {
      {"a file", [this](uid_t o) { Plant("NODE1.bin", kPlanted, o, 0666); }},
      {"a FIFO", [this](uid_t o) { PlantFifo("NODE1.bin", o); }},
      {"a device", [this](uid_t o) { PlantDevice("NODE1.bin", o); }},
      {"a link to root's file", [this](uid_t o) { PlantLink("NODE1.bin", dir() / "secret", o); }},
      {"a link into a root-only directory",
       [this](uid_t o) { PlantLink("NODE1.bin", dir() / "rootonly" / "made.bin", o); }},
  };
  for (const Runner& runner : Runners()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(runner.name) + ", " + c.name);
      Prepare(runner);
      c.plant(other());
      std::set<std::string> before = Listing(shared());
      int reader = ReaderIfFifo("NODE1.bin");
      auto result = RunAs(runner, {"node.txt", "NODE1"});
      EXPECT_EQ(result.exit_code, 73);
      EXPECT_TRUE(result.err.ends_with(
          "cannot create NODE1.bin: belongs to another user in a shared directory\n"))
          << result.err;
      EXPECT_EQ(Listing(shared()), before);
      ExpectNothingRead(reader, "the planted FIFO received the image");
      EXPECT_EQ(testing_support::ReadText(dir() / "secret"), "root's own");
      EXPECT_TRUE(fs::is_empty(dir() / "rootonly"));
    }
    SCOPED_TRACE(std::string(runner.name) + ", a link of the runner's own");
    Prepare(runner);
    fs::create_directory(shared() / "mine");
    Own("mine", runner.uid);
    PlantLink("NODE1.bin", "mine/target.bin", runner.uid);
    auto result = RunAs(runner, {"node.txt", "NODE1"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Password("mine/target.bin"), kUsersPassword);
    EXPECT_TRUE(fs::is_symlink(shared() / "NODE1.bin"));
  }
}

// The patch control file: the other user's variant (with its own password) is
// not read in place of the runner's; two variants of the runner's own make
// the name ambiguous; the other user's link is not followed.
TEST_P(SharedDirectory, APlantedVariantOfThePatchFileIsNotRead) {
  for (const Runner& runner : Runners()) {
    SCOPED_TRACE(runner.name);
    Prepare(runner);
    Plant("Node.txt", "PWRD=" + kOthersPassword + "\r\n", other());
    for (const char* name : {"NODE.TXT", "node.txt"}) {
      SCOPED_TRACE(name);
      auto result = RunAs(runner, {name, "OUT"});
      EXPECT_EQ(result.exit_code, 0) << result.err;
      EXPECT_EQ(Password("OUT.bin"), kUsersPassword);
    }

    Own("Node.txt", runner.uid);
    auto ambiguous = RunAs(runner, {"NODE.TXT", "OUT2"});
    EXPECT_EQ(ambiguous.exit_code, 66);
    EXPECT_TRUE(
        ambiguous.err.ends_with("cannot open NODE.TXT: several files match: node.txt, Node.txt\n"))
        << ambiguous.err;
    EXPECT_FALSE(fs::exists(shared() / "OUT2.bin"));

    PlantLink("LINK.TXT", "Node.txt", other());
    auto linked = RunAs(runner, {"LINK.TXT", "OUT3"});
    EXPECT_EQ(linked.exit_code, 66);
    EXPECT_TRUE(linked.err.ends_with(
        "cannot open LINK.TXT: belongs to another user in a shared directory\n"))
        << linked.err;
    EXPECT_FALSE(fs::exists(shared() / "OUT3.bin"));
  }
}

// Interactive mode upper-cases the typed name: another user's NODE.TXT of
// exactly that spelling does not hide the runner's own node.txt. Both match,
// and the name is refused; the other user's file alone would be read.
TEST_P(SharedDirectory, AnotherUsersExactNameBesideTheUsersOwnIsAmbiguous) {
  for (const Runner& runner : Runners()) {
    SCOPED_TRACE(runner.name);
    Prepare(runner);
    Plant("NODE.TXT", "PWRD=" + kOthersPassword + "\r\n", other());
    auto ambiguous = RunAs(runner, {"NODE.TXT", "OUT"});
    EXPECT_EQ(ambiguous.exit_code, 66);
    EXPECT_TRUE(
        ambiguous.err.ends_with("cannot open NODE.TXT: several files match: node.txt, NODE.TXT\n"))
        << ambiguous.err;
    EXPECT_FALSE(fs::exists(shared() / "OUT.bin"));

    fs::remove(shared() / "node.txt");
    auto alone = RunAs(runner, {"NODE.TXT", "OUT"});
    EXPECT_EQ(alone.exit_code, 0) << alone.err;
    EXPECT_EQ(Password("OUT.bin"), kOthersPassword);
  }
}

// In a shared directory that belongs to the other user, that user's node.txt
// counts as a case variant of NODE.TXT: the directory's owner could put any
// file there under the exact name as well.
TEST_P(SharedDirectory, TheDirectoryOwnersCaseVariantIsRead) {
  for (const Runner& runner : Runners()) {
    SCOPED_TRACE(runner.name);
    Prepare(runner);
    ASSERT_EQ(::chown(shared().c_str(), other(), other()), 0);
    Plant("node.txt", "PWRD=" + kOthersPassword + "\r\n", other());
    auto result = RunAs(runner, {"NODE.TXT", "OUT"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Password("OUT.bin"), kOthersPassword);
  }
}

// /dev/stdin leads to a pipe that the system resolves, but a link that leads
// there is under the rules of the shared directory: the runner's own is
// followed, the other user's is refused.
TEST_P(SharedDirectory, ALinkToStandardInputIsUnderTheSameRules) {
  for (const Runner& runner : Runners()) {
    SCOPED_TRACE(runner.name);
    Prepare(runner);
    PlantLink("MINE.TXT", "/dev/stdin", runner.uid);
    PlantLink("THEIRS.TXT", "/dev/stdin", other());
    auto mine = RunPipedAs(runner, {"MINE.TXT", "OUT"});
    EXPECT_EQ(mine.exit_code, 0) << mine.err;
    EXPECT_EQ(Password("OUT.bin"), kUsersPassword);
    auto theirs = RunPipedAs(runner, {"THEIRS.TXT", "OUT2"});
    EXPECT_EQ(theirs.exit_code, 66);
    EXPECT_TRUE(theirs.err.ends_with(
        "cannot open THEIRS.TXT: belongs to another user in a shared directory\n"))
        << theirs.err;
    EXPECT_FALSE(fs::exists(shared() / "OUT2.bin"));
  }
}

// A drop box: a sticky directory that others may write, offered by the other
// user (mkdir drop; chmod 1777 drop). What its owner put there under the
// output's name is refused as any other user's entry is: its mode would be
// copied onto the image (root's save would even be given to it). Nothing of
// the image reaches the owner. The runner's own file there is replaced and
// keeps its mode; a new one is the runner's, 0600.
TEST_P(SharedDirectory, TheDirectoryOwnersOutputInADropBoxIsRefused) {
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a file", [&] { Plant("drop/NODE.bin", kOwners, other(), 0666); }},
      {"a FIFO", [&] { PlantFifo("drop/NODE.bin", other()); }},
      {"a device", [&] { PlantDevice("drop/NODE.bin", other()); }},
      {"a link to the owner's file in a directory of the owner's",
       [&] { PlantLink("drop/NODE.bin", shared() / "owners" / "out.bin", other()); }},
  };
  for (const Runner& runner : Runners()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(runner.name) + ", " + c.name);
      PrepareDropBox(runner);
      c.plant();
      std::set<std::string> before = Listing(shared() / "drop");
      int reader = ReaderIfFifo("drop/NODE.bin");
      auto result = RunAs(runner, {"node.txt", "drop\\NODE"});
      EXPECT_EQ(result.exit_code, 73);
      EXPECT_TRUE(result.err.ends_with(
          "cannot create drop\\NODE.bin: belongs to another user in a shared directory\n"))
          << result.err;
      EXPECT_EQ(Listing(shared() / "drop"), before);
      ExpectNothingRead(reader, "the owner's FIFO received the image");
      EXPECT_TRUE(testing_support::ReadText(shared() / "owners/out.bin") == kOwners)
          << "the image reached the owner's file";
      EXPECT_EQ(Listing(shared() / "owners"), (std::set<std::string>{"out.bin"}));
    }
    SCOPED_TRACE(std::string(runner.name) + ", the runner's own file and a new one");
    PrepareDropBox(runner);
    Plant("drop/NODE.bin", "the runner's earlier image", runner.uid, 0640);
    auto result = RunAs(runner, {"node.txt", "drop\\NODE", "node.txt", "drop\\NOD2"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Password("drop/NODE.bin"), kUsersPassword);
    EXPECT_EQ(StatOf(shared() / "drop/NODE.bin").mode, 0640u);
    EXPECT_EQ(StatOf(shared() / "drop/NOD2.bin").owner, runner.uid);
    EXPECT_EQ(StatOf(shared() / "drop/NOD2.bin").mode, 0600u);
  }
}

// With fs.protected_hardlinks=0 another user may link a file of the runner's
// (0644, elsewhere on the same file system) into the shared directory under
// the output's name: its mode would make the image readable by everyone. A
// regular file with more than one link is refused there.
TEST_P(SharedDirectory, AHardLinkedOutputIsRefused) {
  for (const Runner& runner : Runners()) {
    SCOPED_TRACE(runner.name);
    Prepare(runner);
    const fs::path elsewhere = dir() / "public.bin";
    PlantHardLink("NODE1.bin", elsewhere, runner.uid);
    std::set<std::string> before = Listing(shared());
    auto result = RunAs(runner, {"node.txt", "NODE1"});
    EXPECT_EQ(result.exit_code, 73);
    EXPECT_TRUE(result.err.ends_with(
        "cannot create NODE1.bin: has more than one link in a shared directory\n"))
        << result.err;
    EXPECT_EQ(Listing(shared()), before);
    EXPECT_EQ(testing_support::ReadText(elsewhere), "the runner's public file");
    EXPECT_EQ(StatOf(elsewhere).mode, 0644u);
    fs::remove(elsewhere);
  }
}

// Not only a sticky directory: any directory that someone other than the
// runner and root may change (another user's, open to all or not, or one
// writable by its group) is under the same rules, for every program that
// writes a file: the patchers (here through a link of the runner's own that
// leads into the directory), parmpatch apply -o and dump --password -o. Each
// planted kind is refused before anything is written, and nothing of the
// image or the password reaches it.
TEST_P(SharedDirectory, OutputsInADirectoryOthersCanChangeAreUnderTheSameRules) {
  struct Directory {
    const char* name;
    std::function<void(const Runner&)> make;
  };
  const Directory directories[] = {
      {"another user's 0777 directory in a sticky one",
       [&](const Runner&) { PlantDirectory("d", other(), other(), 0777); }},
      {"another user's 0755 directory",
       [&](const Runner&) { PlantDirectory("d", other(), other(), 0755); }},
      {"the runner's directory writable by another user's group",
       [&](const Runner& r) { PlantDirectory("d", r.uid, other(), 0775); }},
  };
  const std::string kOthers = ": belongs to another user in a shared directory";
  const std::string kLinked = ": has more than one link in a shared directory";
  const fs::path elsewhere = dir() / "public.bin";
  struct Kind {
    const char* name;
    std::function<void(const Runner&)> plant;
    std::string reason;
  };
  const Kind plants[] = {
      {"a 0666 file", [&](const Runner&) { Plant("d/NODE1.bin", kPlanted, other(), 0666); },
       kOthers},
      {"a link to a root-only file",
       [&](const Runner&) { PlantLink("d/NODE1.bin", dir() / "secret", other()); }, kOthers},
      {"a FIFO", [&](const Runner&) { PlantFifo("d/NODE1.bin", other()); }, kOthers},
      {"a hard link to the runner's 0644 file",
       [&](const Runner& r) { PlantHardLink("d/NODE1.bin", elsewhere, r.uid); }, kLinked},
  };
  // Each program's run, and what it names in its refusal.
  struct Program {
    const char* name;
    std::function<testing_support::ProcessResult(const Runner&)> run;
    std::string refusal_start;
    std::string refusal_end;
  };
  const Program programs[] = {
      {"the patcher",
       [&](const Runner& r) {
         return RunAs(r, {"node.txt", "bd\\NODE1"});
       },
       "cannot create bd\\NODE1.bin", "\n"},
      {"parmpatch apply",
       [&](const Runner& r) {
         return RunParmpatchAs(
             r, {"apply", "-o", "d/NODE1.bin", std::string(release().image_name), "node.txt"});
       },
       "parmpatch: d/NODE1.bin", "\n"},
      {"parmpatch dump --password",
       [&](const Runner& r) {
         return RunParmpatchAs(
             r, {"dump", "--password", "-o", "d/NODE1.bin", std::string(release().image_name)});
       },
       "parmpatch: d/NODE1.bin", "\n"},
  };
  for (const Runner& runner : Runners()) {
    for (const Directory& directory : directories) {
      for (const Kind& plant : plants) {
        for (const Program& program : programs) {
          SCOPED_TRACE(std::string(runner.name) + ", " + directory.name + ", " + plant.name + ", " +
                       program.name);
          Prepare(runner);
          directory.make(runner);
          PlantLink("bd", "d", runner.uid);
          plant.plant(runner);
          std::set<std::string> before = Listing(shared() / "d");
          int reader = ReaderIfFifo("d/NODE1.bin");
          auto result = program.run(runner);
          EXPECT_EQ(result.exit_code, 73) << result.err;
          EXPECT_TRUE(
              result.err.ends_with(program.refusal_start + plant.reason + program.refusal_end))
              << result.err;
          EXPECT_EQ(Listing(shared() / "d"), before);
          ExpectNothingRead(reader, "the planted FIFO received the output");
          if (fs::is_regular_file(fs::symlink_status(shared() / "d/NODE1.bin"))) {
            std::string left = testing_support::ReadText(shared() / "d/NODE1.bin");
            EXPECT_TRUE(left == kPlanted || left == "the runner's public file") << left;
          }
          EXPECT_EQ(testing_support::ReadText(dir() / "secret"), "root's own");
          fs::remove(elsewhere);
        }
      }
    }
  }
}

// Another user's case variant of the output's name in a directory of that
// user's counts (its owner could have put it under the exact name) and is
// refused as theirs; in a directory of the runner's that another user's group
// may write it does not count, and the runner's own new file is made beside
// it, private.
TEST_P(SharedDirectory, ACaseVariantInADirectoryOthersCanChangeIsNotTaken) {
  struct Case {
    const char* name;
    bool others_directory;
    mode_t mode;
  };
  const Case cases[] = {
      {"another user's 0777 directory", true, 0777},
      {"another user's 0755 directory", true, 0755},
      {"the runner's directory writable by another user's group", false, 0775},
  };
  for (const Runner& runner : Runners()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(runner.name) + ", " + c.name);
      Prepare(runner);
      PlantDirectory("d", c.others_directory ? other() : runner.uid, other(), c.mode);
      PlantLink("bd", "d", runner.uid);
      Plant("d/node1.bin", kPlanted, other(), 0666);
      auto result = RunAs(runner, {"node.txt", "bd\\NODE1"});
      if (c.others_directory) {
        EXPECT_EQ(result.exit_code, 73);
        EXPECT_TRUE(result.err.ends_with(
            "cannot create bd\\NODE1.bin: belongs to another user in a shared directory\n"))
            << result.err;
        EXPECT_EQ(Listing(shared() / "d"), (std::set<std::string>{"node1.bin"}));
      } else {
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(Password("d/NODE1.bin"), kUsersPassword);
        Stat made = StatOf(shared() / "d/NODE1.bin");
        EXPECT_EQ(made.owner, runner.uid);
        EXPECT_EQ(made.mode, 0600u);
      }
      EXPECT_EQ(testing_support::ReadText(shared() / "d/node1.bin"), kPlanted);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SharedDirectory, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
