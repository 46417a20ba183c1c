// parmpatch apply run as a process, as make, a pre-commit hook or a CI job
// runs it: names of any directory, standard input and output, the release
// from the image, every faulty line told at once, nothing written on a
// fault; and the bytes it writes, against the patchers' and against the
// image's own dump.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tests/command/command_fixture.h"
#include "tests/process/patch_maker.h"
#include "tests/support/users.h"

namespace process_tests {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using testing_support::Drain;
using testing_support::ProcessResult;

// Uses lstat, so for a symbolic link it tells the link's own mode and not its target's. The mask
// drops the file type and keeps the permissions with the set-id and sticky bits.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Every name below a directory, relative to it: what a run left there.
std::set<std::string> Tree(const fs::path& directory) {
  std::set<std::string> names;
  // Directories are entries too, so an empty one left behind shows up as well as a file.
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    names.insert(fs::relative(entry.path(), directory).string());
  }
  return names;
}

// Each test below runs once for each entry of kPrograms, and GetParam() tells which release it
// deals with. Where the two releases must behave differently, the tests branch on
// release().routes, which is set for the one that has the ZIEL and DIGI settings.
class Apply : public CommandTest {
 protected:
  // parmpatch apply with the arguments, in the directory (default: the
  // test's), without standard input.
  ProcessResult RunApply(const std::vector<std::string>& arguments,
                         const fs::path& directory = {}) const {
    std::vector<std::string> all{"apply"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunParmpatch(all, directory);
  }

  const profiles::FirmwareProfile& profile() const { return *GetParam().profile; }
  // The release with routes is 1.22i, so its counterpart is 1.22e, and the other way round.
  const profiles::FirmwareProfile& other_profile() const {
    return release().routes ? profiles::kRelease122e : profiles::kRelease122i;
  }
};

// Lines that set SSID, ZIEL and DIGI, where the patchers would write their
// start values otherwise.
std::string RouteLines(std::mt19937& random) {
  auto below = [&](unsigned n) { return random() % n; };
  // The three lines differ in spelling on purpose: a decimal SSID, a call sign in capitals with a
  // decimal SSID, and a small-letter call sign with a hexadecimal one. Drawn as 7, 3, 12, 5 and 10
  // from left to right, they read SSID=7, ZIEL=QX3ZL-12 and DIGI=qx5dg-$A.
  return "SSID=" + std::to_string(below(16)) + "\r\nZIEL=QX" + std::to_string(below(10)) + "ZL-" +
         std::to_string(below(16)) + "\r\nDIGI=qx" + std::to_string(below(10)) + "dg-$" +
         "0123456789ABCDEF"[below(16)] + "\r\n";
}

// The patcher takes pairs of a patch control file and an output, apply takes both files in one
// run. O2.bin, the output of the second pair, is what apply's image must equal, which holds only
// if the second pair builds on the first.
TEST_P(Apply, WritesWhatThePatcherWritesForTheSameFilesAsTwoPairs) {
  // A fixed seed for each release, so a round that fails can be run again with the same build.
  std::mt19937 random(release().routes ? 1701 : 1071);
  const fs::path work = dir() / "work";
  for (const char* part : {"fw", "nodes", "out"}) fs::create_directories(work / part);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bytes image = WriteImage(static_cast<std::uint32_t>(300 + round));
    PatchMaker maker(random, release());
    // Make works on a copy, so whatever it does with its argument, image still holds the bytes
    // that apply is given below.
    Bytes ignored = image;
    std::string a = maker.Make(ignored);
    std::string b = maker.Make(ignored);
    // SSID, ZIEL and DIGI set in one of the two files, before or after the
    // other lines.
    std::string& carrier = random() % 2 == 0 ? a : b;
    // Without these lines the two results would differ, as apply keeps the image's SSID, ZIEL and
    // DIGI and the patcher does not. The "\r\n" before them keeps the first one from being joined
    // to a last line that has no line end.
    carrier =
        random() % 2 == 0 ? RouteLines(random) + carrier : carrier + "\r\n" + RouteLines(random);
    Write("a.txt", a);
    Write("b.txt", b);
    ProcessResult patched = Run({"a.txt", "O1", "b.txt", "O2"});
    ASSERT_EQ(patched.exit_code, 0) << patched.err;

    testing_support::WriteFile(work / "fw" / image_name(), image);
    testing_support::WriteFile(work / "nodes/a.txt", a);
    testing_support::WriteFile(work / "nodes/b.txt", b);
    // Without this, a run that wrote nothing could pass with the output of the round before.
    fs::remove(work / "out/x.bin");
    // The files are sloppy on purpose: --lax reads them as the patchers do.
    ProcessResult applied = RunApply(
        {"--lax", "-o", "out/x.bin", "fw/" + image_name(), "nodes/a.txt", "nodes/b.txt"}, work);
    ASSERT_EQ(applied.exit_code, 0) << applied.err;
    EXPECT_EQ(applied.out, "");
    EXPECT_EQ(applied.err, "") << "quiet on success";
    ASSERT_EQ(testing_support::ReadFile(work / "out/x.bin"), Read("O2.bin"));
    // The whole tree is compared, so neither a temporary file nor an output under a changed name
    // goes unnoticed.
    EXPECT_EQ(Tree(work), (std::set<std::string>{"fw", "fw/" + image_name(), "nodes", "nodes/a.txt",
                                                 "nodes/b.txt", "out", "out/x.bin"}));
  }
}

// Where no line sets SSID, ZIEL or DIGI, apply keeps the image's bytes,
// whatever they are; the patchers write their start values.
TEST_P(Apply, KeepsTheImagesSsidZielAndDigiWhereNoLineSetsThem) {
  Bytes image = WriteImage(41);
  image[expected::kSsid] = 0x41;  // no SSID character at all
  if (release().routes) {
    // Seven bytes are the full width of each setting. Small letters, a carriage return and control
    // bytes are in them, so reading a setting and writing it back in a tidy form would change the
    // image and fail the comparison.
    for (std::size_t i = 0; i < 7; ++i) {
      image[release().ziel + i] = static_cast<std::uint8_t>("qx\r1z-\x01"[i]);
      image[release().digi + i] = static_cast<std::uint8_t>("QX9DG \x7f"[i]);
    }
  }
  WriteBytes("X", image);
  Write("p.txt", "MYID=QX1NOD\r\n");
  ProcessResult applied = RunApply({"-o", "Y", "X", "p.txt"});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  // The expected image is the input with six bytes replaced, and all of it is compared, so a
  // change outside MYID fails as well.
  Bytes want = image;
  std::copy_n("QX1NOD", 6, want.begin() + expected::kMyid);
  EXPECT_EQ(Read("Y"), want);

  // The patcher is not told an image name in its arguments: it reads the release's default name in
  // the current directory, so the prepared bytes must lie there too.
  WriteBytes(image_name(), image);
  ASSERT_EQ(Run({"p.txt", "PATCHED"}).exit_code, 0);
  EXPECT_EQ(Read("PATCHED.bin")[expected::kSsid], 96) << "the patchers write SSID 0";
}

// Random bytes in every setting: characters that no line can hold, SSID
// bytes that are no SSID, values outside their limits.
void Scramble(std::mt19937& random, const expected::Release& release, Bytes& image) {
  // About one byte in three is drawn from the full range. The others come from ten characters that
  // matter to a reader of lines: letters and digits at the ends of their ranges, a blank, a
  // backslash, a hyphen, line ends and Ctrl-Z.
  auto fill = [&](std::size_t offset, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
      image[offset + i] = random() % 3 == 0
                              ? static_cast<std::uint8_t>(random())
                              : static_cast<std::uint8_t>("AZ09 \\-\r\n\x1a"[random() % 10]);
    }
  };
  fill(expected::kMyid, 6);
  fill(expected::kAlia, 6);
  fill(expected::kSsid, 1);
  fill(expected::kPwrd, 80);
  fill(release.ctxt, 22);
  fill(release.qtxt, 21);
  fill(release.cmdt, 81);
  if (release.routes) {
    fill(release.ziel, 7);
    fill(release.digi, 7);
  }
  // A parameter takes two bytes, so random ones reach up to 65535, far outside limits such as the
  // 1 to 15 of PA18.
  for (const expected::Parameter& parameter : expected::kParameters) fill(parameter.offset, 2);
}

// The dump is applied to the very image it came from, so no line of it may change a byte, not even
// where a setting holds bytes that no line can express.
TEST_P(Apply, TheImagesOwnDumpPipedIntoApplyGivesTheImageBack) {
  std::mt19937 random(release().routes ? 77 : 707);
  // images and scrambled run in step: entry k of one belongs to entry k of the other. The first is
  // the example image as it stands.
  std::vector<Bytes> images{
      testing_support::ReadFile(fs::path(PARMPATCH_EXAMPLES_DIR) / release().image_name)};
  std::vector<bool> scrambled{false};
  for (int k = 0; k < 12; ++k) {
    images.push_back(WriteImage(static_cast<std::uint32_t>(60 + k)));
    // Of the twelve images made here, those with k = 0, 4 and 8 stay clean and the other nine are
    // scrambled, so both forms of the command below are used.
    scrambled.push_back(k % 4 != 0);
    if (scrambled.back()) Scramble(random, release(), images.back());
  }
  for (std::size_t k = 0; k < images.size(); ++k) {
    SCOPED_TRACE("image " + std::to_string(k));
    WriteBytes("X", images[k]);
    // Y must come from this round; one left by the round before could hide a run that wrote
    // nothing.
    fs::remove(dir() / "Y");
    // A dump of clean settings applies without --lax; a scrambled image's
    // settings are findings of their own, which its dump marks.
    testing_support::CommandResult piped =
        Shell(std::string("\"$P\" dump --password X | \"$P\" apply ") +
              (scrambled[k] ? "--lax " : "") + "-o Y X -");
    // A pipeline's status is by default that of its last command, so this one speaks for apply.
    // That piped.out is empty shows that the image went to Y and not to standard output.
    ASSERT_EQ(piped.status, 0) << piped.out;
    EXPECT_EQ(piped.out, "");
    ASSERT_EQ(Read("Y"), images[k]);
  }
}

TEST_P(Apply, LinesGivenWithEAreReadAsTheSameLinesAfterTheFiles) {
  WriteBytes("X", WriteImage(21));
  Write("base.txt", "PA18=9\r\nALIA=BASE\r\n");
  const std::string password(80, 'Q');
  // Each case runs twice, once with its lines written to lines.txt and once with the same lines as
  // -e options. The two runs must agree in exit code, in messages and in the image written.
  struct Case {
    const char* what;
    bool with_base;
    bool lax;
    std::vector<std::string> lines;
    int exit_code;
    std::string told;  // a line of what is told on standard error
  };
  // Myid is the fifth of its case's lines: the note, the empty line, the indented line and the
  // small-letter line before it are counted too, hence "-e:5".
  const std::string ignored = "-e:5: ignored: it begins with no keyword of release " +
                              std::string(profile().release) + ": Myid=QX9XX\n";
  // Covers a decimal value, a "$" hexadecimal one, a value with a remark after it, texts with
  // blanks and backslashes, and a password of exactly 80 characters.
  std::vector<std::string> every_form{"MYID=QX1NOD",  "SSID=7 the node's", "PA18=$7",
                                      "PA07=70",      "CTXT=Hello there",  "QTXT=Bye",
                                      "CMDT=A\\B\\C", "PWRD=" + password};
  if (release().routes) every_form.insert(every_form.end(), {"ZIEL=QX2DST-3", "DIGI=QX3"});
  // The same lines appear with and without --lax: findings end the run with 65 in the strict
  // reading and with 0 in the lax one. A setting that replaces a file's value is no finding, but
  // PA18 given as the first and third -e is one. The long line counts its keyword: 5 characters of
  // "CMDT=" and 120 more make 125.
  const Case cases[] = {
      {"settings of every form", false, false, every_form, 0, ""},
      {"the lines after the files: a setting of a file set again is no finding",
       true,
       false,
       {"PA18=2", "ALIA=HILL"},
       0,
       ""},
      {"comments, blank and lower-case lines: findings as in a file",
       true,
       false,
       {"; a note", "", " PA18=3", "myid=QX9XX", "Myid=QX9XX", "PA19=2"},
       65,
       ignored},
      {"the same, read as the patchers read",
       true,
       true,
       {"; a note", "", " PA18=3", "myid=QX9XX", "Myid=QX9XX", "PA19=2"},
       0,
       ""},
      {"a setting given twice among the lines",
       false,
       false,
       {"PA18=2", "ALIA=HILL", "PA18=3"},
       65,
       "-e:3: set again, replacing the value of -e:1: PA18=3\n"},
      {"a line of more than 100 characters is cut",
       false,
       false,
       {"CMDT=" + std::string(120, 'c')},
       65,
       "-e:1: a line of 125 characters; only the first 100 are read\n"},
      {"faulty lines, each told",
       true,
       false,
       {"PA18=99", "MYID=QX1NOD", "PA34=1", "SSID=16", "PWRD=" + password.substr(0, 79),
        "PA01=" + password.substr(0, 50)},
       65,
       "-e:1: PA18 Frack: 99 is outside 1 to 15\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file;
    for (const std::string& line : c.lines) file += line + "\r\n";
    Write("lines.txt", file);
    std::vector<std::string> from_file{"-o", "A.bin", "X"};
    std::vector<std::string> given{"-o", "E.bin", "X"};
    if (c.lax) {
      from_file.push_back("--lax");
      given.push_back("--lax");
    }
    if (c.with_base) {
      from_file.push_back("base.txt");
      given.push_back("base.txt");
    }
    from_file.push_back("lines.txt");
    for (const std::string& line : c.lines) {
      given.push_back("-e");
      given.push_back(line);
    }
    ProcessResult read_from_file = RunApply(from_file);
    ProcessResult read_given = RunApply(given);
    EXPECT_EQ(read_from_file.exit_code, c.exit_code) << read_from_file.err;
    EXPECT_EQ(read_given.exit_code, c.exit_code);
    std::string want = read_from_file.err;
    // The 10 is the length of "lines.txt:", and the 14 further down that of "value of line ". Both
    // loops end because the text put in does not hold the text searched for.
    for (std::size_t at; (at = want.find("lines.txt:")) != std::string::npos;) {
      want.replace(at, 10, "-e:");
    }
    for (std::size_t at; (at = want.find("value of line ")) != std::string::npos;) {
      want.replace(at, 14, "value of -e:");
    }
    EXPECT_EQ(read_given.err, want);
    // A case without a message leaves told empty, and an empty string is found at position 0, so
    // for such a case the comparison above is the one that counts.
    EXPECT_NE(read_given.err.find(c.told), std::string::npos) << read_given.err;
    EXPECT_EQ(read_given.err.find("QQQQ"), std::string::npos) << "no password character is shown";
    // A finding in the strict reading means no output at all, not one with the remaining lines
    // applied.
    ASSERT_EQ(fs::exists(dir() / "E.bin"), c.exit_code == 0);
    ASSERT_EQ(fs::exists(dir() / "A.bin"), c.exit_code == 0);
    if (c.exit_code == 0) {
      EXPECT_EQ(Read("E.bin"), Read("A.bin"));
      // The two outputs would also be equal if no line had been applied; this rules that out.
      EXPECT_NE(Read("E.bin"), Read("X"));
    }
    // Both are removed before the next case, whose checks for a missing output would otherwise
    // find these.
    fs::remove(dir() / "A.bin");
    fs::remove(dir() / "E.bin");
  }

  // Each -e is one line.
  const std::set<std::string> before = Listing();
  struct Refused {
    std::vector<std::string> arguments;
    std::string message;
  };
  // A line end inside one -e would make two lines under one number, so the call is refused. In the
  // first call the option at fault is the second, hence "-e:2".
  const Refused refused[] = {
      {{"-o", "Y", "X", "-e", "PA18=5", "-e", "PA18=5\r\nPA19=2"},
       "parmpatch: apply: -e:2: holds a line end or a Ctrl-Z; give each line its own -e\n"},
      {{"-o", "Y", "X", "-e", "PA18=5\x1a"},
       "parmpatch: apply: -e:1: holds a line end or a Ctrl-Z; give each line its own -e\n"},
  };
  for (const Refused& r : refused) {
    ProcessResult result = RunApply(r.arguments);
    // 64 tells of a command that cannot be run as given, while 65 above tells of faults in the
    // lines.
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_EQ(result.err, r.message);
  }
  EXPECT_EQ(Listing(), before);
}

TEST_P(Apply, TheReleaseIsToldByTheSignonAndCanBeRequired) {
  Bytes image = WriteImage(5);
  WriteBytes("X", image);
  Bytes unsigned_image = image;
  // The signon is 22 characters long in every profile, so this overwrites all of it and leaves the
  // rest of the image as it was.
  std::fill_n(unsigned_image.begin() + static_cast<long>(examples::kDefaultSignonOffset), 22, 'x');
  WriteBytes("NOSIGNON", unsigned_image);
  Write("p.txt", "ALIA=HILL\r\n");
  const std::string own = std::string(profile().release);
  const std::string other = std::string(other_profile().release);
  // The release with routes is chosen by the letter i, so the other letter is e for it and i for
  // its counterpart.
  const std::string other_letter = release().routes ? "e" : "i";
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  };
  const Case cases[] = {
      {{"-o", "Y", "X", "p.txt"}, 0, ""},
      {{"--release", letter(), "-o", "Y", "X", "p.txt"}, 0, ""},
      {{"--release=" + other_letter, "-o", "Y", "X", "p.txt"},
       65,
       "parmpatch: X: release " + own + ", not " + other + " as --release asks\n"},
      {{"-o", "Y", "NOSIGNON", "p.txt"},
       65,
       "parmpatch: NOSIGNON: no signon of a known release (1.22i, 1.22e) between offsets 19001 "
       "and 25000\n"},
      {{"--release", "x", "-o", "Y", "X", "p.txt"}, 64, "parmpatch: --release: x not in {i,e}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    fs::remove(dir() / "Y");
    ProcessResult result = RunApply(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // Only the start is compared, so a message may be followed by more text, such as help on the
    // usage.
    EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
    EXPECT_EQ(fs::exists(dir() / "Y"), c.exit_code == 0);
    if (c.exit_code == 0) {
      Bytes saved = Read("Y");
      // ALIA is six characters wide: the four of HILL are filled up with two blanks, which replace
      // whatever the image held there.
      EXPECT_EQ(std::string(saved.begin() + expected::kAlia, saved.begin() + expected::kAlia + 6),
                "HILL  ");
    }
  }
}

// The files set PA18 twice, to 7 and then to 9, and set a password, so the printed changes must
// show the later value and must not show the password.
TEST_P(Apply, ADryRunWritesNothingAndPrintsWhatWouldChangeAsDiffDoes) {
  WriteBytes("X", WriteImage(12));
  Write("common.txt", "ALIA=HILL\r\nPA18=7\r\nPWRD=" + std::string(80, 'S') + "\r\n");
  Write("node.txt", "MYID=QX1NOD\r\nPA18=9\r\n");
  // An output of that name exists already, so the dry run has a file it could replace.
  Write("out.bin", "earlier content");
  const std::set<std::string> before = Listing();
  ProcessResult dry = RunApply({"--dry-run", "-o", "out.bin", "X", "common.txt", "node.txt"});
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(Listing(), before);
  // Listing compares names alone; this shows that the content is untouched too.
  EXPECT_EQ(testing_support::ReadText(dir() / "out.bin"), "earlier content");
  // A dry run needs no -o, and naming an output must not change what it prints.
  ProcessResult without_output = RunApply({"--dry-run", "X", "common.txt", "node.txt"});
  EXPECT_EQ(without_output.exit_code, 0) << without_output.err;
  EXPECT_EQ(without_output.out, dry.out);
  EXPECT_EQ(Listing(), before);

  // What the dry run printed is what diff tells of the real run's image, and
  // what -v prints on standard error after the real run.
  ProcessResult real = RunApply({"-v", "-o", "Y", "X", "common.txt", "node.txt"});
  ASSERT_EQ(real.exit_code, 0) << real.err;
  EXPECT_EQ(real.out, "");
  EXPECT_EQ(real.err, dry.out);
  ProcessResult diff =
      testing_support::RunProcess(testing_support::ProgramDump(), {"--diff", "X", "Y"}, dir());
  // Exit code 1 means that the two images differ, as with diff itself.
  EXPECT_EQ(diff.exit_code, 1);
  EXPECT_EQ(diff.out, dry.out);
  EXPECT_NE(dry.out.find("MYID: "), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("PA18 Frack: "), std::string::npos);
  EXPECT_NE(dry.out.find(" -> 9\n"), std::string::npos) << "the later file wins";
  EXPECT_NE(dry.out.find("PWRD: differs\n"), std::string::npos);
  EXPECT_EQ(dry.out.find("SSSS"), std::string::npos) << "no password";

  // Y already has all the settings of both files, so applying them again changes no byte and there
  // is nothing to print.
  ProcessResult unchanged = RunApply({"--dry-run", "Y", "common.txt", "node.txt"});
  EXPECT_EQ(unchanged.exit_code, 0);
  EXPECT_EQ(unchanged.out, "") << "nothing would change";
}

TEST_P(Apply, ReadsStandardInputAndWritesStandardOutput) {
  WriteBytes("X", WriteImage(13));
  Write("p.txt", "MYID=QX1STD\r\nPA18=$B\r\n");
  // A run with named files gives the image that each of the redirected runs must reproduce.
  ASSERT_EQ(RunApply({"-o", "want.bin", "X", "p.txt"}).exit_code, 0);
  const Bytes want = Read("want.bin");
  struct Case {
    std::string command;
    std::string output;
  };
  // The patch control file comes once through a pipe and once by redirection; in the third command
  // the image comes through a pipe and the result leaves through one, so neither end can be sought
  // in or opened by name.
  const Case cases[] = {
      {"cat p.txt | \"$P\" apply -o - X - > y1.bin 2> err", "y1.bin"},
      {"\"$P\" apply -o - X - < p.txt > y2.bin 2> err", "y2.bin"},
      {"cat X | \"$P\" apply -o - - p.txt 2> err | cat > y3.bin", "y3.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testing_support::CommandResult result = Shell(c.command);
    EXPECT_EQ(result.status, 0) << result.out << testing_support::ReadText(dir() / "err");
    EXPECT_EQ(Read(c.output), want);
  }
  testing_support::CommandResult twice = Shell("{ \"$P\" apply -o - - - < p.txt > twice.bin; }");
  // status is in the form that wait gives, so a code other than 0 has to be taken out with
  // WEXITSTATUS; a plain 0 can be compared directly, as above.
  EXPECT_EQ(WEXITSTATUS(twice.status), 64);
  EXPECT_EQ(twice.out, "parmpatch: apply: standard input (-) can be read only once\n");
  // The shell makes twice.bin before the program starts, so the file exists and must be empty.
  EXPECT_TRUE(Read("twice.bin").empty());
}

TEST_P(Apply, AnImageIsNeverWrittenToATerminal) {
  WriteBytes("X", WriteImage(14));
  Write("p.txt", "MYID=QX1TTY\r\n");
  // A pseudo-terminal: the program gets the terminal side as standard output and the test watches
  // the master side. grantpt and unlockpt must come before the terminal side can be opened.
  // O_NOCTTY keeps it from becoming the controlling terminal of the test.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  pid_t child = testing_support::StartProcess(Parmpatch(), {"apply", "-o", "-", "X", "p.txt"},
                                              dir(), terminal, err[1]);
  ::close(err[1]);
  EXPECT_EQ(testing_support::WaitWithin(child, 20s), 73);
  char buffer[256];
  // The child has ended and the test's own write end is closed, so one read takes the short
  // message that waits in the pipe, and a silent child gives 0 instead of blocking. A read that
  // fails gives a negative count, which is taken as an empty message.
  ssize_t got = ::read(err[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0),
            "parmpatch: -: standard output is a terminal, which takes no image; redirect it or "
            "name a file\n");
  // Starts at -1, so that a value left unset is not mistaken for the 0 expected here. The count is
  // of the bytes that were written to the terminal and not yet read from the master side.
  int waiting = -1;
  ASSERT_EQ(::ioctl(master, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 0) << "nothing reached the terminal";
  for (int descriptor : {err[0], terminal, master}) ::close(descriptor);
}

TEST_P(Apply, EveryFaultyLineOfEveryFileIsReportedAndNothingIsWritten) {
  WriteBytes("X", WriteImage(15));
  const std::string password(80, 'Q');
  Write("common.txt",
        "; common settings\r\n"
        "PA18=99\r\n"
        "ALIA=HILL\r\n"
        "SSID=16\r\n"
        "PWRD=" +
            password.substr(0, 79) +
            "\r\n"
            "PA34=1\r\n"
            "\r\n"
            "PA01=abc\n"
            "PA01=\r\n"
            "PWRD=" +
            password.substr(0, 40) + " " + password.substr(0, 39) +
            "\r\n"
            "PA07=70000");
  Write("good.txt", "MYID=QX1NOD\r\n");
  // The last line has part of a password after a second keyword. It is faulty as a number, and its
  // message must quote it with stars in place of the password's characters.
  Write("node.txt",
        "ZIEL=QX2DST-16\r\n"
        "DIGI=QX3-X\r\n"
        "PA09=4\r\n"
        "PA01=PWRD=" +
            password.substr(0, 20) + "\r\n");
  Write("Y", "earlier content");
  const std::set<std::string> before = Listing();
  ProcessResult result = RunApply({"-o", "Y", "X", "common.txt", "good.txt", "node.txt"});
  EXPECT_EQ(result.exit_code, 65);
  EXPECT_EQ(result.out, "");
  // The messages follow the order of the files and their lines, and good.txt adds none. The value
  // 70000 has to be checked before it is narrowed to a parameter's two bytes: there it would
  // become 70000 - 65536 = 4464, which lies within the limits.
  std::string want =
      "parmpatch: common.txt:2: PA18 Frack: 99 is outside 1 to 15\n"
      "parmpatch: common.txt:4: SSID: 16 is outside 0 to 15\n"
      "parmpatch: common.txt:5: PWRD: 79 characters from column 6; it takes exactly 80, none of "
      "them a blank\n"
      "parmpatch: common.txt:6: PA34: no such parameter; they are PA01 to PA33\n"
      "parmpatch: common.txt:8: PA01 Max-Nodes: \"abc\" is no number; it takes a number from 1 "
      "to 200, decimal or \"$\" and hexadecimal digits\n"
      "parmpatch: common.txt:9: PA01 Max-Nodes: no value in column 6; it takes a number from 1 to "
      "200\n"
      "parmpatch: common.txt:10: PWRD: a blank among its 80 characters; it takes exactly 80, none "
      "of them a blank\n"
      "parmpatch: common.txt:11: PA07 Broadcast: 70000 is outside 0 to 65535\n";
  if (release().routes) {
    want +=
        "parmpatch: node.txt:1: ZIEL: the SSID after \"-\": 16 is outside 0 to 15\n"
        "parmpatch: node.txt:2: DIGI: the SSID after \"-\": \"X\" is no number; it takes a number "
        "from 0 to 15, decimal or \"$\" and hexadecimal digits\n";
  } else {
    // The other release's settings are refused too: what they say is lost.
    want +=
        "parmpatch: node.txt:1: ignored: ZIEL is no setting of release 1.22e: ZIEL=QX2DST-16\n"
        "parmpatch: node.txt:2: ignored: DIGI is no setting of release 1.22e: DIGI=QX3-X\n";
  }
  want +=
      "parmpatch: node.txt:3: PA09 T-Timeout: 4 is outside 5 to 600\n"
      "parmpatch: node.txt:4: PA01 Max-Nodes: \"PWRD=********************\" is no number; it takes "
      "a number from 1 to 200, decimal or \"$\" and hexadecimal digits\n";
  EXPECT_EQ(result.err, want);
  EXPECT_EQ(result.err.find("QQQQ"), std::string::npos) << "no password character is shown";
  EXPECT_EQ(Listing(), before);
  // An output that exists keeps its content when a line is faulty: it is neither emptied nor
  // replaced by a partial result.
  EXPECT_EQ(testing_support::ReadText(dir() / "Y"), "earlier content");

  // Standard input is named as such.
  testing_support::CommandResult piped =
      Shell("{ printf 'PA18=0\\r\\n' | \"$P\" apply -o Y X -; }");
  EXPECT_EQ(WEXITSTATUS(piped.status), 65);
  EXPECT_EQ(piped.out, "parmpatch: standard input:1: PA18 Frack: 0 is outside 1 to 15\n");
}

TEST_P(Apply, InputsThatCannotBeOpenedAndOutputsThatCannotBeCreatedAreNamed) {
  WriteBytes("X", WriteImage(16));
  Write("p.txt", "MYID=QX1NOD\r\n");
  Write("bad.txt", "PA18=0\r\n");
  fs::create_directory(dir() / "adirectory");
  // Differs from the node.txt asked for below in one capital, so a lookup that ignored letter case
  // would find it.
  Write("Node.txt", "MYID=QX1CAS\r\n");
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  };
  // The codes tell what failed: 66 an input that cannot be opened, 73 an output that cannot be
  // created, 64 the command line. A missing file does not stop the reading of the files after it:
  // bad.txt's fault is told too, and the code is then 66 and not the 65 of a faulty line.
  const Case cases[] = {
      {{"-o", "Y", "NONE", "p.txt"}, 66, "parmpatch: NONE: No such file or directory\n"},
      {{"-o", "Y", "X", "missing.txt", "bad.txt"},
       66,
       "parmpatch: missing.txt: No such file or directory\n"
       "parmpatch: bad.txt:1: PA18 Frack: 0 is outside 1 to 15\n"},
      {{"-o", "Y", "X", "node.txt"}, 66, "parmpatch: node.txt: No such file or directory\n"},
      {{"-o", "Y", "X", "adirectory"}, 66, "parmpatch: adirectory: Is a directory\n"},
      {{"-o", "nodir/x.bin", "X", "p.txt"},
       73,
       "parmpatch: nodir/x.bin: No such file or directory\n"},
      {{"-o", "adirectory", "X", "p.txt"}, 73, "parmpatch: adirectory: Is a directory\n"},
      {{"X", "p.txt"}, 64, "parmpatch: apply: no output given: -o OUTPUT (or --dry-run)\n"},
      {{"-o", "Y", "X"}, 64, "parmpatch: apply: nothing to apply: give a PATCHFILE or -e LINE\n"},
      {{"-o", "Y", "--bogus", "X", "p.txt"}, 64, "parmpatch: unknown option '--bogus'\n"},
  };
  const std::set<std::string> before = Listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ProcessResult result = RunApply(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Listing(), before) << "nothing is left behind";
  }
}

TEST_P(Apply, NamesAreUsedExactlyAsGiven) {
  const Bytes image = WriteImage(17);
  WriteBytes("fw image.bin", image);
  Write("p.txt", "MYID=QX1NOD\r\n");
  Write("OUT.BIN", "another file in other letter case");
  // 35 characters without an extension, so a name cut to a DOS length, or one given the ".bin"
  // that the patchers add, would show.
  const std::string long_name = "mountaintop-node-of-the-north-ridge";
  struct Case {
    std::string output;
    std::string created;  // the file that must hold the image
  };
  // out.bin must come to lie beside OUT.BIN, not replace it. The backslash is part of a name and
  // no separator. "./-" names a file called "-", where a bare "-" would mean standard output.
  const Case cases[] = {
      {long_name, long_name},
      {"out.bin", "out.bin"},
      {"back\\slash", "back\\slash"},
      {"./-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    ProcessResult result = RunApply({"-o", c.output, "fw image.bin", "p.txt"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    Bytes saved = Read(c.created);
    // An image is 32768 bytes, and the output has to hold all of it, not just the settings.
    ASSERT_EQ(saved.size(), 32768u);
    EXPECT_EQ(std::string(saved.begin() + expected::kMyid, saved.begin() + expected::kMyid + 6),
              "QX1NOD");
    // A new output is for its owner alone. Where an output replaces a file, the mode of that file
    // is kept instead, as the next test expects.
    EXPECT_EQ(Mode(dir() / c.created), 0600u);
  }
  EXPECT_EQ(testing_support::ReadText(dir() / "OUT.BIN"), "another file in other letter case");
  EXPECT_FALSE(fs::exists(dir() / (long_name + ".bin")));
}

// Input and output are one name here, so the image must have been read before its file is
// replaced. Apply allows this for the image; the test after this one shows that it refuses it for
// a patch control file.
TEST_P(Apply, TheOutputMayBeTheInputImageWhichIsReplacedWholeKeepingItsMode) {
  Bytes image = WriteImage(18);
  WriteBytes("X", image);
  ::chmod((dir() / "X").c_str(), 0640);
  Write("p.txt", "MYID=QX1NEW\r\nPA18=12\r\n");
  ProcessResult result = RunApply({"-o", "X", "X", "p.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  Bytes want = image;
  std::copy_n("QX1NEW", 6, want.begin() + expected::kMyid);
  // A parameter is stored with its low byte first, so 12 becomes the bytes 12 and 0. Both are set
  // here, as the image may have held a high byte other than 0.
  want[expected::ParamOffset(18)] = 12;
  want[expected::ParamOffset(18) + 1] = 0;
  EXPECT_EQ(Read("X"), want);
  // 0640 differs from the 0600 of a new output, so this shows that the mode was taken over from
  // the file replaced.
  EXPECT_EQ(Mode(dir() / "X"), 0640u);
  EXPECT_EQ(Listing(), (std::set<std::string>{"X", "p.txt", image_name()}));
}

// An output that is one of the run's patch control files, by its name, a
// link, a hard link or /proc/self/fd, is refused before anything is
// written, naming both; so is dump's output that is its image.
TEST_P(Apply, AnOutputThatIsAnInputIsRefused) {
  WriteBytes("X", WriteImage(22));
  const std::string patch = "MYID=QX1NEW\r\n";
  Write("p.txt", patch);
  fs::create_symlink("p.txt", dir() / "link.txt");
  ASSERT_EQ(::link((dir() / "p.txt").c_str(), (dir() / "hard.txt").c_str()), 0);
  const std::string tail = " of this run, which the output would replace; nothing is written\n";
  struct Case {
    std::string command;
    std::string said;
  };
  // p.txt, ./p.txt, link.txt, hard.txt and the open descriptor all lead to one file, so comparing
  // names would not be enough to find it. The message gives the output and the input each as the
  // command named them.
  const Case cases[] = {
      {"$P apply -o p.txt X p.txt", "parmpatch: p.txt: is the input p.txt"},
      {"$P apply -o ./p.txt X hard.txt", "parmpatch: ./p.txt: is the input hard.txt"},
      {"$P apply -o link.txt X p.txt", "parmpatch: link.txt: is the input p.txt"},
      {"$P apply -o /proc/self/fd/0 X p.txt < p.txt",
       "parmpatch: /proc/self/fd/0: is the input p.txt"},
      {"$P apply -o p.txt X - < p.txt", "parmpatch: p.txt: is the input standard input"},
      {"$P dump -o X X", "parmpatch: X: is the input X"},
      {"$P dump --password -o /dev/stdin X < X", "parmpatch: /dev/stdin: is the input X"},
  };
  const std::set<std::string> before = Listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Messages and exit code are brought together in one output: echo prints the code as the last
    // line, so a single comparison covers both.
    testing_support::CommandResult result = Shell(c.command + " 2>&1; echo exit=$?");
    EXPECT_EQ(result.out, c.said + tail + "exit=64\n");
    EXPECT_EQ(testing_support::ReadText(dir() / "p.txt"), patch);
    // WriteImage left the same bytes under image_name(), which no command here touches, so that
    // file serves as the copy to compare X with.
    EXPECT_EQ(Read("X"), Read(image_name()));
    EXPECT_EQ(Listing(), before);
  }
}

// In a shared directory such as /tmp, another user's file, link or FIFO
// under the output name is neither filled nor replaced.
TEST_P(Apply, AnotherUsersEntryInASharedDirectoryIsRefused) {
  testing_support::ThrowawayUser other;
  // Making a second user takes rights that not every run has; without one there is nothing to test
  // and the reason is told.
  if (!other.made()) GTEST_SKIP() << other.reason();
  WriteBytes("X", WriteImage(19));
  Write("p.txt", "PWRD=" + std::string(80, 'S') + "\r\n");
  const fs::path shared = dir() / "tmp";
  // The chmod after this makes it sticky and writable by everyone, as /tmp is. It takes a call of
  // its own because the mode given by create_directory is cut by the umask.
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  struct Plant {
    std::string what;
    std::function<void(const fs::path&)> make;
  };
  // Each kind would go wrong in its own way. A file could be filled while its owner can read it,
  // the link leads to a file that does not exist yet and would be created through it, and opening
  // the FIFO for writing would wait for a reader.
  const Plant plants[] = {
      {"file", [](const fs::path& at) { testing_support::WriteFile(at, "planted"); }},
      {"link", [&](const fs::path& at) { fs::create_symlink(dir() / "taken", at); }},
      {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.what);
    const fs::path at = shared / ("node-" + plant.what + ".bin");
    plant.make(at);
    // lchown changes the owner of the link itself; chown would follow it to a target that is not
    // there.
    ASSERT_EQ(::lchown(at.c_str(), other.uid(), other.uid()), 0);
    ProcessResult result = RunApply({"-o", at.string(), "X", "p.txt"});
    EXPECT_EQ(result.exit_code, 73);
    EXPECT_EQ(result.err,
              "parmpatch: " + at.string() + ": belongs to another user in a shared directory\n");
  }
  EXPECT_EQ(testing_support::ReadText(shared / "node-file.bin"), "planted");
  // The target of the planted link: it would exist if the output had been written through the
  // link.
  EXPECT_FALSE(fs::exists(dir() / "taken"));
  EXPECT_EQ(Listing(shared),
            (std::set<std::string>{"node-file.bin", "node-link.bin", "node-fifo.bin"}));
}

// A value of 40 or more characters without a blank is a password whatever it
// holds: a "pwrd" inside it hides nothing before it, in any program's
// message about the line.
TEST_P(Apply, APasswordThatHoldsPwrdIsMaskedWholeInEveryMessage) {
  WriteBytes("X", WriteImage(21));
  // 6 + 24 + 8 + 30 = 68 characters without a blank, well over the 40 that make a value count as a
  // password. Almost all of them are "#" or "~", which the messages do not hold otherwise, so a
  // single one that is shown can be found.
  const std::string password = "#~#~#~" + std::string(24, '#') + "pwrdH6jK" + std::string(30, '~');
  Write("p.txt", "PASS=" + password + "\r\n");
  struct Case {
    const char* name;
    fs::path program;
    std::vector<std::string> arguments;
    int exit_code;
  };
  // The same line goes through four commands, each with its own exit code for a faulty file: 52
  // from the patcher, 65 from the others.
  const Case cases[] = {
      {"the patcher", GetParam().binary(), {"p.txt", "OUT"}, 52},
      {"parmpatch check", Parmpatch(), {"check", "p.txt"}, 65},
      {"parmpatch apply", Parmpatch(), {"apply", "-o", "OUT.bin", "X", "p.txt"}, 65},
      {"parmdump --check", testing_support::ProgramDump(), {"--check", "p.txt"}, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult result = testing_support::RunProcessWithin(20s, c.program, c.arguments, dir());
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // Both streams are searched, as the programs need not tell of the line on the same one.
    std::string all = result.out + result.err;
    // The line must be told of at all; otherwise the absence of its password would prove nothing.
    EXPECT_NE(all.find("PASS"), std::string::npos) << all;
    EXPECT_EQ(all.find_first_of("#~"), std::string::npos) << all;
    EXPECT_EQ(all.find("pwrd"), std::string::npos) << all;
    EXPECT_FALSE(fs::exists(dir() / "OUT.bin"));
  }
}

// A signal ends a run that waits, for a patch control file that is not yet
// written or for a reader of standard output that does not read: quietly,
// with 128 + the signal, and no output is left.
TEST_P(Apply, ASignalEndsARunThatWaitsAndLeavesNoOutput) {
  WriteBytes("X", WriteImage(20));
  ASSERT_EQ(::mkfifo((dir() / "fifo.txt").c_str(), 0600), 0);
  int null = ::open("/dev/null", O_WRONLY);
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  pid_t child = testing_support::StartProcess(Parmpatch(), {"apply", "-o", "Y", "X", "fifo.txt"},
                                              dir(), null, err[1]);
  ::close(err[1]);
  // Once the program has opened the FIFO for reading, a writer can open it.
  int writer = -1;
  ASSERT_TRUE(testing_support::Eventually(
      [&] {
        // With O_NONBLOCK this open fails at once while no reader has the FIFO open, so it can be
        // tried again and again. Once it succeeds, the program is past its own open, and as
        // nothing is written and the writer stays open, it is left waiting for data.
        writer = ::open((dir() / "fifo.txt").c_str(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
      },
      20s))
      << "the program did not open the FIFO";
  ::kill(child, SIGTERM);
  EXPECT_EQ(testing_support::WaitWithin(child, 20s), 128 + SIGTERM);
  EXPECT_EQ(Drain(err[0]), "");
  ::close(writer);

  // Standard output a pipe that holds less than an image, never read.
  Write("p.txt", "MYID=QX1SIG\r\n");
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // An image of 32768 bytes is eight times what the pipe now takes, so the program cannot finish
  // its write while nobody reads.
  ASSERT_GT(::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096), 0);
  ASSERT_EQ(::pipe(err), 0);
  child = testing_support::StartProcess(Parmpatch(), {"apply", "-o", "-", "X", "p.txt"}, dir(),
                                        pipe_ends[1], err[1]);
  ::close(pipe_ends[1]);
  ::close(err[1]);
  int held = 0;
  // Waits for the moment at which the pipe is full. An ioctl that fails ends the wait too, and the
  // assertion after it then fails, since held has not reached 4096.
  EXPECT_TRUE(testing_support::Eventually(
      [&] { return ::ioctl(pipe_ends[0], FIONREAD, &held) != 0 || held >= 4096; }, 20s));
  ASSERT_EQ(held, 4096) << "the program fills the pipe and waits";
  ::kill(child, SIGINT);
  EXPECT_EQ(testing_support::WaitWithin(child, 20s), 128 + SIGINT);
  EXPECT_EQ(Drain(err[0]), "");
  ::close(pipe_ends[0]);
  ::close(null);
  // Neither Y nor a temporary file for it is in the directory after the two signals.
  EXPECT_EQ(Listing(), (std::set<std::string>{"X", "fifo.txt", "p.txt", image_name()}));
}

// Sets or clears the append-only flag of a directory (chattr +a): false
// when the file system or the user cannot.
bool SetAppendOnly(const fs::path& directory, bool on) {
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  int flags = 0;
  // The new flags are written only when the old ones could be read, so that the directory's other
  // flags are kept. A file system without such flags fails here, and a user without the right to
  // set this one fails at the second ioctl.
  bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(descriptor);
  return done;
}

// In an append-only directory the temporary file can be made but neither
// renamed nor removed: the message names the file that is left, and it is
// its owner's alone (0600), also when the file it was to replace was 0644.
TEST_P(Apply, ATemporaryFileThatCannotBeRemovedIsNamedAndMadePrivate) {
  WriteBytes("X", WriteImage(23));
  Write("p.txt", "PWRD=" + std::string(80, 'S') + "\r\n");
  const fs::path locked = dir() / "ao";
  fs::create_directory(locked);
  Write("ao/old.bin", "old");
  ::chmod((locked / "old.bin").c_str(), 0644);
  // Must come after the files above are in place and before the runs. Where the flag cannot be
  // set, the renames would succeed and the test would have nothing to show.
  if (!SetAppendOnly(locked, true)) GTEST_SKIP() << "no append-only directory here";
  // Cleared again on every way out, so that the directory can be removed.
  struct Unlock {
    fs::path directory;
    ~Unlock() { SetAppendOnly(directory, false); }
  } unlock{locked};
  // A new output, one that would replace a file of mode 0644, and a dump: each must leave its
  // temporary file and name it.
  const std::vector<std::vector<std::string>> runs = {
      {"apply", "-o", "ao/new.bin", "X", "p.txt"},
      {"apply", "-o", "ao/old.bin", "X", "p.txt"},
      {"dump", "--password", "-o", "ao/dump.txt", "X"},
  };
  std::set<std::string> left;
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments[2] + " " + arguments[3]);
    ProcessResult result = RunParmpatch(arguments);
    EXPECT_EQ(result.exit_code, 74);
    // Finds the output by its distance from the end: apply has the image and one patch control
    // file after it, so 5 - 3 = 2, and dump has the image alone, so 5 - 2 = 3.
    const std::string output = arguments[arguments.size() - (arguments[0] == "dump" ? 2 : 3)];
    const std::string start =
        "parmpatch: " + output + ": Operation not permitted; the temporary file ao/.";
    EXPECT_TRUE(result.err.starts_with(start) && result.err.ends_with(" is left\n")) << result.err;
    // start ends with the dot that begins the temporary file's name, so one character less is cut
    // off to keep it. For ao/new.bin the name then begins with ".new.bin.", and the next line
    // takes off the words after it.
    std::string named = result.err.substr(start.size() - 1);
    named = named.substr(0, named.size() - std::string(" is left\n").size());
    EXPECT_TRUE(named.starts_with("." + fs::path(output).filename().string() + ".")) << named;
    EXPECT_TRUE(fs::exists(locked / named)) << named;
    EXPECT_EQ(Mode(locked / named), 0600u) << named;
    left.insert(named);
  }
  left.insert("old.bin");
  // The directory holds the three files named and old.bin, nothing more, so no run left a second
  // file that it did not tell of.
  EXPECT_EQ(Listing(locked), left);
  EXPECT_EQ(testing_support::ReadText(locked / "old.bin"), "old");
}

// A reader of standard output that has gone (| head -1) ends the run at
// once and quietly, as SIGPIPE would: check reads no more of its file, here
// a FIFO that is never closed, so that a run that read on would wait for
// ever.
TEST_P(Apply, AReaderOfStandardOutputThatHasGoneEndsTheRunAtOnce) {
  ASSERT_EQ(::mkfifo((dir() / "lines.txt").c_str(), 0600), 0);
  int out[2];
  int err[2];
  // Not inherited: the program itself must not hold the reader open.
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  pid_t child =
      testing_support::StartProcess(Parmpatch(), {"check", "lines.txt"}, dir(), out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  int writer = -1;
  // As in the test before the last, the open succeeds once the program has the FIFO open for
  // reading.
  EXPECT_TRUE(testing_support::Eventually(
      [&] {
        writer = ::open((dir() / "lines.txt").c_str(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
      },
      20s));
  // More findings than the program gathers before a write.
  std::string lines;
  // 2000 lines of 8 characters are 16000 bytes, which fit into a FIFO of the usual 65536, so the
  // write below takes them all at once although the writer does not block.
  for (int i = 0; i < 2000; ++i) lines += "PA34=1\r\n";
  EXPECT_EQ(::write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  char first[64];
  // Some output has arrived, so the program has begun to write; the close after it takes away the
  // only reader. The writer is closed only after the wait, so the end of the input cannot be what
  // ends the run.
  EXPECT_GT(::read(out[0], first, sizeof first), 0);
  ::close(out[0]);
  EXPECT_EQ(testing_support::WaitWithin(child, 20s), 128 + SIGPIPE);
  EXPECT_EQ(Drain(err[0]), "");
  ::close(writer);
}

// Gives the tests above their parameter: each is run for each entry of kPrograms, and ProgramName
// makes the name under which that run is reported.
INSTANTIATE_TEST_SUITE_P(Programs, Apply, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
