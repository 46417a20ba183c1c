// parmpatch edit in a real terminal: the built program in a tmux pane of
// 80x25 and of 120x40, keys sent with send-keys, the pane read back with
// capture-pane, the saved file compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs_mount.h"
#include "tests/support/tmux.h"
#include "verification/this_profile.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Eventually;
using testing_support::ReadFile;
using testing_support::ReadText;
using testing_support::TmuxPane;
using testing_support::WriteFile;

bool Routes() {
  return testing_support::ThisProfile().has_ziel_digi;
}
// The option that names this release to an edit that has no image.
std::string ReleaseOption() {
  return std::string("--release ") + (Routes() ? "i" : "e");
}
std::string ImageName() {
  return Routes() ? "KX122I.BIN" : "KX122E.BIN";
}

// parmpatch of this build, or of another build run through its runner (the
// Windows build under Wine).
fs::path Program() {
  return testing_support::ProgramCommand();
}

struct Size {
  int width;
  int height;
};
constexpr Size kSizes[] = {{80, 25}, {120, 40}};

// Where the screen's parts stand: at 80x25 the settings as the summary shows
// them, the status area on lines 23 to 25; at 120x40 spread out, the status
// area on the last three lines.
struct Places {
  int identity;     // Ident, Call, SSID
  int first_param;  // PA01 to PA03
  int param_step;   // lines from a row of parameters to the next
  int column_step;  // columns from a column of parameters to the next
  int password;     // the first of its two lines
  int texts;        // the first of the texts' four lines
  int status;       // the field's line and the key line follow
};
Places PlacesOf(Size size) {
  if (size.width == 120) return Places{4, 7, 2, 40, 30, 33, 38};
  return Places{3, 5, 1, 28, 17, 19, 23};
}

class EditPane : public TmuxPane {
 public:
  EditPane(const fs::path& directory, const std::string& arguments, Size size = {80, 25})
      : EditPane(directory, Program(), arguments, size) {}
  // Another program of parmpatch's entry (a probe of the Windows build).
  EditPane(const fs::path& directory, const fs::path& program, const std::string& arguments,
           Size size)
      : TmuxPane(directory, program, "edit " + arguments, size.width, size.height),
        places_(PlacesOf(size)) {}

  // The run line given (job control: "set -m; ...; fg").
  EditPane(const fs::path& directory, const testing_support::RunLine& run_line)
      : TmuxPane(directory, Program(), run_line) {}
  static std::string Command(const std::string& arguments) {
    return testing_support::CommandFor(Program()) + " edit " + arguments;
  }

  // Goes to the setting with "/", opens its field, clears it, types the
  // value and Enter.
  void SetValue(const std::string& find, const std::string& value) const {
    Type("/" + find);
    Key("Enter");
    Key("Enter");
    Key("C-u");
    Type(value);
    Key("Enter");
  }

  // Waits until line n holds the text; a failure with the screen otherwise.
  bool Shows(int n, const std::string& text) const {
    bool seen =
        static_cast<bool>(Eventually([&] { return Line(n).find(text) != std::string::npos; }));
    if (!seen) ADD_FAILURE() << "line " << n << " never showed \"" << text << "\"\n" << Dump();
    return seen;
  }
  // The whole pane with its escape sequences.
  std::string Escaped() const { return Tmux("capture-pane -p -e -t run").out; }

  // The lines of the screen's parts at the pane's size.
  int Identity() const { return places_.identity; }
  int ParamLine(int n) const { return places_.first_param + (n - 1) / 3 * places_.param_step; }
  int Status() const { return places_.status; }
  int Field() const { return places_.status + 1; }
  int Keys() const { return places_.status + 2; }
  int Texts() const { return places_.texts; }
  int Column(int k) const { return k * places_.column_step + 1; }

  // The window resized; the screen's parts then stand where they stand at
  // that size.
  void ResizeTo(Size size) {
    Resize(size.width, size.height);
    SizedAs(size);
  }
  // The screen's parts stand where they stand at that size.
  void SizedAs(Size size) { places_ = PlacesOf(size); }

 private:
  Places places_ = PlacesOf(kSizes[0]);
};

class EditScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::TmuxAvailable()) << "tmux is needed for the screen tests";
  }
  // A directory of its own for each pane (the pane's shell notes the exit
  // code and the terminal's settings there), with the image.
  const fs::path& NextDirectory() {
    work_ = dir_ / std::to_string(++panes_);
    fs::create_directory(work_);
    fs::copy_file(fs::path(PARMPATCH_EXAMPLES_DIR) / ImageName(), work_ / ImageName());
    return work_;
  }
  std::string Read(const std::string& name) const { return ReadText(work_ / name); }
  testing_support::TempDir dir_;
  fs::path work_;
  int panes_ = 0;
};

// The parameter entry as the screen shows it: "18  Frack        9".
std::string ParamShown(int n, const std::string& name, const std::string& value) {
  std::string label = std::to_string(n) + "  " + name;
  label.resize(std::to_string(n).size() + 2 + 11, ' ');
  return label + "  " + value;
}

// The attributes (SGR numbers: 1 bold, 2 dim, 7 reverse) of each visible
// character of a line as capture-pane -e gives it.
std::vector<std::set<int>> Styles(const std::string& escaped) {
  std::vector<std::set<int>> styles;
  std::set<int> now;
  for (std::size_t i = 0; i < escaped.size();) {
    if (escaped.compare(i, 2, "\x1b[") == 0) {
      std::size_t end = escaped.find('m', i);
      std::string params = escaped.substr(i + 2, end - i - 2);
      std::size_t start = 0;
      for (;;) {
        std::size_t semicolon = params.find(';', start);
        int number = std::atoi(params.substr(start, semicolon - start).c_str());
        if (number == 0) {
          now.clear();
        } else if (number < 30) {
          now.insert(number);
        }
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
      }
      i = end + 1;
      continue;
    }
    styles.push_back(now);
    ++i;
  }
  return styles;
}

// Ctrl-S, the message that it saved, Ctrl-Q: the run ends with 0 and the
// terminal as it was.
void SaveAndQuit(const EditPane& pane, const std::string& name) {
  pane.Key("C-s");
  ASSERT_TRUE(pane.Shows(pane.Status(), "saved to " + name));
  pane.Key("C-q");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
}

// Going to a setting with "/", changing it, saving; a new setting appended;
// the file keeps its comments, order, blank lines, line ends and the
// comment after a value, and its mode.
TEST_F(EditScreen, ASettingFoundChangedAndSavedKeepsWhatTheFileHolds) {
  struct Case {
    Size size;
    std::string line_end;
  };
  const Case cases[] = {
      {kSizes[0], "\r\n"}, {kSizes[0], "\n"}, {kSizes[0], "\r"}, {kSizes[1], "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " " +
                 (c.line_end == "\r\n" ? "CR LF"
                  : c.line_end == "\n" ? "LF"
                                       : "CR"));
    const std::string& e = c.line_end;
    std::string before = "; the hill node" + e + e + "MYID=QX1NOD ; the call" + e +
                         "PA18=5 Frack 1..15" + e + "CTXT=Hello" + e + "; end" + e;
    const fs::path& dir = NextDirectory();
    WriteFile(dir / "p.txt", before);
    ASSERT_EQ(::chmod((dir / "p.txt").c_str(), 0640), 0);
    {
      EditPane pane(dir, "p.txt --image " + ImageName(), c.size);
      ASSERT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "5")));
      pane.Type("/frack");
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(pane.Status(), "PA18 Frack: 1 to 15  (line 4)"));
      EXPECT_TRUE(pane.Shows(
          pane.Field(),
          "time to wait for an acknowledgement before a frame is sent again (AX.25's T1)"));
      pane.Key("Enter");
      pane.Key("BSpace");
      pane.Type("9");
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "9")));
      pane.Type("/PA19");
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(pane.Status(), "PA19 Maxframe: 1 to 7  (the image's value)"));
      pane.Key("Enter");
      pane.Key("C-u");
      pane.Type("3");
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(pane.Status(), "PA19 Maxframe: 1 to 7  (changed, not saved)"));
      EXPECT_EQ(Read("p.txt"), before) << "nothing is written before Ctrl-S";
      ASSERT_NO_FATAL_FAILURE(SaveAndQuit(pane, "p.txt"));
    }
    std::string after = "; the hill node" + e + e + "MYID=QX1NOD ; the call" + e +
                        "PA18=9 Frack 1..15" + e + "CTXT=Hello" + e + "; end" + e + "PA19=3" + e;
    EXPECT_EQ(Read("p.txt"), after);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "p.txt").c_str(), &info), 0);
    // Windows has no Unix permissions: the file takes what its directory gives.
    if (!testing_support::ThroughRunner()) {
      EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(ReadFile(dir / ImageName()), ReadFile(fs::path(PARMPATCH_EXAMPLES_DIR) / ImageName()))
        << "the image is not written";
  }
}

// A value that a patcher would refuse is not taken: the reason with the
// limits stands on the status line, the field keeps it, Esc leaves the
// value as it was, and the file is not touched.
TEST_F(EditScreen, ARefusedValueLeavesTheFileAndTheScreensValue) {
  const std::string before = "PA18=5\r\nSSID=3\r\n";
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width));
    const fs::path& dir = NextDirectory();
    WriteFile(dir / "p.txt", before);
    EditPane pane(dir, "p.txt " + ReleaseOption(), size);
    ASSERT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "5")));
    struct Refused {
      std::string find;
      std::string typed;
      std::string reason;
    };
    const Refused refused[] = {
        {"pa18", "99", "PA18 Frack: 99 is outside 1 to 15"},
        {"pa18", "x", "PA18 Frack: \"x\" is no number; it takes a number from 1 to 15"},
        {"ssid", "16", "SSID: 16 is outside 0 to 15"},
        {"ssid", "1 2", "SSID: a blank would end the value; it takes 0 to 15"},
    };
    for (const Refused& r : refused) {
      SCOPED_TRACE(r.typed);
      pane.SetValue(r.find, r.typed);
      ASSERT_TRUE(pane.Shows(pane.Status(), r.reason));
      EXPECT_EQ(pane.Line(pane.Field()).substr(0, r.typed.size()), r.typed) << "the field stays";
      pane.Key("Escape");
      ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
    }
    EXPECT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "5")));
    EXPECT_TRUE(pane.Shows(pane.Identity(), "SSID: 3"));
    // Nothing changed: Ctrl-Q quits without a question.
    pane.Key("C-q");
    EXPECT_EQ(pane.ExitCode(), 0);
    pane.ExpectTerminalAsBefore();
    EXPECT_EQ(Read("p.txt"), before);
  }
}

// Quitting with unsaved changes asks; Esc goes back, n leaves the file as
// it was, y saves.
TEST_F(EditScreen, QuittingWithUnsavedChangesAsks) {
  const std::string before = "; mine\r\nPA18=5\r\n";
  for (const std::string answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    const fs::path& dir = NextDirectory();
    WriteFile(dir / "p.txt", before);
    EditPane pane(dir, "p.txt");
    ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
    pane.SetValue("Frack", "7");
    ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "7")));
    pane.Key("C-q");
    ASSERT_TRUE(pane.Shows(23, "Save changes? (y/n)"));
    pane.Key("Escape");
    ASSERT_TRUE(pane.Shows(25, "Arrows Tab move"));
    EXPECT_EQ(pane.ExitCodeWithin(std::chrono::milliseconds(0)), -1) << "Esc goes back";
    pane.Key("C-q");
    ASSERT_TRUE(pane.Shows(23, "Save changes? (y/n)"));
    pane.Type(answer);
    EXPECT_EQ(pane.ExitCode(), 0);
    pane.ExpectTerminalAsBefore();
    EXPECT_EQ(Read("p.txt"), answer == "n" ? before : "; mine\r\nPA18=7\r\n");
  }
}

// Editing an image writes OUTPUT only, the bytes that apply writes for the
// same lines.
// Sets MYID to QX7NEW and PA18 to $9 on the screen of an image's edit,
// saves with Ctrl-S and quits; kSameByApply are the lines of apply -e that
// do the same.
void EditImageAndSave(const EditPane& pane, const std::string& title, const fs::path& out) {
  ASSERT_TRUE(pane.Shows(1, title));
  pane.Type("/call");
  pane.Key("Enter");
  ASSERT_TRUE(pane.Shows(pane.Status(), "MYID Call: up to 6 characters"));
  pane.Key("Enter");
  pane.Key("C-u");
  pane.Type("QX7NEW");
  pane.Key("Enter");
  pane.SetValue("PA18", "$9");
  ASSERT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "9")));
  EXPECT_TRUE(pane.Shows(pane.Identity(), "Call: QX7NEW"));
  EXPECT_FALSE(fs::exists(out)) << "nothing is written before Ctrl-S";
  SaveAndQuit(pane, out.filename().string());
}
constexpr const char* kSameByApply = " -e MYID=QX7NEW -e 'PA18=$9'";

// A command of the shell in the directory; its output on a failure.
void InDirectory(const fs::path& dir, const std::string& command) {
  testing_support::CommandResult done =
      testing_support::Shell("cd " + testing_support::ShellQuote(dir.string()) + " && " + command);
  ASSERT_EQ(done.status, 0) << command << "\n" << done.out;
}
std::string Parmpatch() {
  return testing_support::ShellQuote(PARMPATCH_COMMAND_BINARY);
}

TEST_F(EditScreen, EditingAnImageWritesTheOutputOnly) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width));
    const fs::path& dir = NextDirectory();
    {
      EditPane pane(dir, ImageName() + " -o out.bin", size);
      EditImageAndSave(pane, "parmpatch edit " + ImageName() + " -o out.bin", dir / "out.bin");
    }
    InDirectory(dir, Parmpatch() + " apply -o ref.bin " + ImageName() + kSameByApply);
    EXPECT_EQ(ReadFile(dir / "out.bin"), ReadFile(dir / "ref.bin"));
    EXPECT_EQ(ReadFile(dir / ImageName()),
              ReadFile(fs::path(PARMPATCH_EXAMPLES_DIR) / ImageName()));
  }
}

// An image is written as apply writes it: Intel HEX to a .hex output, which
// srec_cat reads back to the bytes apply gives.
TEST_F(EditScreen, AnImageIsWrittenInTheFormatOfItsOutputsExtension) {
  const fs::path& dir = NextDirectory();
  InDirectory(dir, "srec_cat " + ImageName() + " -binary -o in.hex -intel");
  {
    EditPane pane(dir, "in.hex -o out.hex");
    EditImageAndSave(pane, "parmpatch edit in.hex -o out.hex", dir / "out.hex");
  }
  EXPECT_EQ(Read("out.hex").substr(0, 1), ":");
  InDirectory(dir, Parmpatch() + " apply -o ref.bin in.hex" + kSameByApply);
  InDirectory(dir, "srec_cat out.hex -intel -o back.bin -binary");
  EXPECT_EQ(ReadFile(dir / "back.bin"), ReadFile(dir / "ref.bin"));
}

// Of a file of two images, --bank 1 edits the second; the file is written
// whole, the first bank as it was.
TEST_F(EditScreen, OneBankOfAFileOfTwoIsEdited) {
  const fs::path& dir = NextDirectory();
  InDirectory(dir, "cat " + ImageName() + " " + ImageName() + " > two.bin");
  {
    EditPane pane(dir, "--bank 1 two.bin -o out.bin");
    EditImageAndSave(pane, "parmpatch edit two.bin -o out.bin", dir / "out.bin");
  }
  InDirectory(dir, Parmpatch() + " apply -o ref.bin " + ImageName() + kSameByApply);
  std::string written = Read("out.bin");
  std::string image = Read(ImageName());
  ASSERT_EQ(written.size(), 2 * image.size());
  EXPECT_EQ(written.substr(0, image.size()), image);
  EXPECT_EQ(written.substr(image.size()), Read("ref.bin"));
}

// A save that the file system refuses (a disk turned read-only) says why on
// the status line and keeps the edits and the file as they were: the next
// Ctrl-S, the disk writable again, saves them.
TEST_F(EditScreen, AFailedSaveSaysWhyAndKeepsTheEditsAndTheFile) {
  struct Case {
    std::string arguments;
    std::string written;  // on the disk; "" when it held nothing before
    std::string before;
  };
  const Case cases[] = {
      {"disk/p.txt", "p.txt", "; node\r\nPA18=5 frack\r\n"},
      {ImageName() + " -o disk/out.bin", "out.bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const fs::path& dir = NextDirectory();
    testing_support::TmpfsMount disk(dir / "disk", "256k");
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << disk.reason() << ")";
    if (!c.before.empty()) WriteFile(dir / "disk" / c.written, c.before);
    EditPane pane(dir, c.arguments);
    ASSERT_TRUE(pane.Shows(1, "parmpatch edit " + c.arguments));
    pane.SetValue("PA18", "9");
    ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "9")));
    ASSERT_TRUE(disk.MakeReadOnly());
    pane.Key("C-s");
    EXPECT_TRUE(pane.Shows(23, "disk/" + c.written + ": Read-only file system; nothing saved"));
    EXPECT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "9")));
    if (c.before.empty()) {
      EXPECT_TRUE(fs::is_empty(dir / "disk"));
    } else {
      EXPECT_EQ(Read("disk/" + c.written), c.before);
    }
    ASSERT_EQ(::mount(nullptr, (dir / "disk").c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    // The message stands until the next key; away and back.
    pane.Key("Right");
    pane.Key("Left");
    ASSERT_TRUE(pane.Shows(23, "changed, not saved"));
    ASSERT_NO_FATAL_FAILURE(SaveAndQuit(pane, "disk/" + c.written));
    if (c.before.empty()) {
      InDirectory(dir, Parmpatch() + " apply -o ref.bin " + ImageName() + " -e PA18=9");
      EXPECT_EQ(ReadFile(dir / "disk" / c.written), ReadFile(dir / "ref.bin"));
    } else {
      EXPECT_EQ(Read("disk/" + c.written), "; node\r\nPA18=9 frack\r\n");
    }
  }
}

// A terminal that goes away without a SIGHUP (the program ignores it, as
// under nohup, and the pty is closed): the run ends with 74, saying so, and
// nothing is saved.
TEST_F(EditScreen, ATerminalLostWithoutAHangupSignalEndsTheRunSavingNothing) {
  if (testing_support::ThroughRunner()) GTEST_SKIP() << "a pty of Linux";
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA18=5\r\n");
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // The program must not hold the pty open itself.
  ASSERT_EQ(::fcntl(master, F_SETFD, FD_CLOEXEC), 0);
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
  std::string slave = ::ptsname(master);
  int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(err, 0);
  // The shell, a session leader, opens the pty as its controlling terminal
  // and ignores SIGHUP; edit keeps an ignored signal ignored.
  pid_t child = testing_support::StartProcess(
      "/bin/sh",
      {"-c", "trap '' HUP; exec 0<>\"$1\" 1>&0; TERM=xterm exec \"$2\" edit p.txt", "sh", slave,
       Program().string()},
      dir, err, err);
  ::close(err);
  std::string shown;
  auto shows = [&](const std::string& text) {
    pollfd ready{master, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(got));
    }
    return shown.find(text) != std::string::npos;
  };
  auto send = [&](const std::string& keys) {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  ASSERT_TRUE(Eventually([&] { return shows("parmpatch edit p.txt"); })) << shown;
  send(
      "/PA18\r\r\x15"
      "9\r");
  ASSERT_TRUE(Eventually([&] { return shows("changed, not saved"); })) << shown;
  ::close(master);
  EXPECT_EQ(testing_support::WaitWithin(child, std::chrono::seconds(20)), 74);
  EXPECT_EQ(Read("err"),
            "parmpatch: edit: the terminal: Input/output error; nothing more was saved\n");
  EXPECT_EQ(Read("p.txt"), "PA18=5\r\n");
}

// A command text of more than 72 characters does not fit its line: it goes
// on on the next one, as the summary wraps it, and the lines after it keep
// within the settings' lines.
TEST_F(EditScreen, ALongCommandTextIsShownWholeOnTwoLines) {
  std::string text;
  for (int i = 0; text.size() < 80; ++i) text += static_cast<char>('A' + i % 26);
  struct Case {
    std::size_t length;
    std::vector<std::string> lines;  // from the command text's first line on
  };
  auto part = [&](std::size_t from, std::size_t to) { return text.substr(from, to - from); };
  const Case cases[] = {
      {72, {"CMDT: '" + part(0, 72) + "'"}},
      {73, {"CMDT: '" + part(0, 73), "'"}},
      {80, {"CMDT: '" + part(0, 73), part(73, 80) + "'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const fs::path& dir = NextDirectory();
    WriteFile(dir / "p.txt", "CMDT=" + text.substr(0, c.length) + "\r\nZIEL=QX2DST-3\r\n");
    std::vector<std::string> want = c.lines;
    int first = Routes() ? 20 : 23 - static_cast<int>(want.size());
    if (Routes()) want.push_back("ZIEL: QX2DST-3   DIGI:");
    EditPane pane(dir, ReleaseOption() + " p.txt");
    ASSERT_TRUE(pane.Shows(1, "parmpatch edit p.txt"));
    for (std::size_t i = 0; i < want.size(); ++i) {
      int n = first + static_cast<int>(i);
      EXPECT_TRUE(Eventually([&] { return pane.Line(n).starts_with(want[i]); }))
          << "line " << n << " is not \"" << want[i] << "\"\n"
          << pane.Dump();
    }
    pane.Key("C-q");
    EXPECT_EQ(pane.ExitCode(), 0);
  }
}

// The password is never on the screen in clear: not as the file holds it,
// not in the field, not as it is typed, not in a refusal.
TEST_F(EditScreen, ThePasswordIsNeverShownInClear) {
  std::string old_password;
  std::string new_password;
  for (int i = 0; i < 40; ++i) old_password += "x7";
  for (int i = 0; i < 40; ++i) new_password += "k9";
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PWRD=" + old_password + "\r\n");
  EditPane pane(dir, "p.txt");
  auto nowhere = [&](const std::string& what) {
    std::string screen = pane.Escaped();
    EXPECT_EQ(screen.find("x7x7"), std::string::npos) << what << "\n" << screen;
    EXPECT_EQ(screen.find("k9k9"), std::string::npos) << what << "\n" << screen;
  };
  ASSERT_TRUE(pane.Shows(17, "Pwd:  " + std::string(40, '*')));
  EXPECT_TRUE(pane.Shows(18, "      " + std::string(40, '*')));
  nowhere("the summary");
  pane.Type("/pwrd");
  pane.Key("Enter");
  pane.Key("Enter");
  ASSERT_TRUE(pane.Shows(23, "PWRD Password: exactly 80 characters"));
  EXPECT_EQ(pane.Line(24), std::string(80, '*'));
  nowhere("the field");
  pane.Key("C-u");
  pane.Type(new_password.substr(0, 50));
  pane.Key("Enter");
  ASSERT_TRUE(pane.Shows(23, "PWRD: 50 characters from column 6; it takes exactly 80"));
  EXPECT_EQ(pane.Line(24), std::string(50, '*'));
  nowhere("the refusal");
  pane.Type(new_password.substr(50));
  pane.Key("Enter");
  ASSERT_TRUE(
      pane.Shows(23, "PWRD Password: exactly 80 characters, none of them a blank  (changed"));
  nowhere("after the change");
  pane.Key("C-s");
  ASSERT_TRUE(pane.Shows(23, "saved to p.txt"));
  pane.Key("C-q");
  EXPECT_EQ(pane.ExitCode(), 0);
  EXPECT_EQ(Read("p.txt"), "PWRD=" + new_password + "\r\n");
}

// With an image, the values that no line of the file sets are the image's,
// shown dim; those of the file in the normal attributes; the cursor's
// setting reversed.
TEST_F(EditScreen, TheImagesValuesAreDimAndTheCursorsSettingReversed) {
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA02=7\r\n");
  EditPane pane(dir, "p.txt --image " + ImageName());
  ASSERT_TRUE(pane.Shows(5, ParamShown(2, "min-Quality", "7")));
  std::vector<std::string> escaped = testing_support::SplitLines(pane.Escaped());
  ASSERT_GE(escaped.size(), 5u);
  std::vector<std::set<int>> params = Styles(escaped[4]);
  std::vector<std::set<int>> identity = Styles(escaped[2]);
  // PA01's value (column 18) the image's, PA02's (column 46) the file's.
  ASSERT_GE(params.size(), 46u);
  EXPECT_EQ(params[17], std::set<int>{2}) << escaped[4];
  EXPECT_EQ(params[45], std::set<int>{}) << escaped[4];
  // The cursor starts on ALIA, its label and value reversed.
  ASSERT_GE(identity.size(), 13u);
  EXPECT_EQ(identity[0], std::set<int>{7}) << escaped[2];
  EXPECT_EQ(identity[12], std::set<int>{7}) << escaped[2];
  pane.Key("Tab");
  ASSERT_TRUE(Eventually([&] {
    std::vector<std::set<int>> now = Styles(testing_support::SplitLines(pane.Escaped())[2]);
    return now.size() > 16 && now[0].empty() && now[16] == std::set<int>{7};
  })) << pane.Dump();
  pane.Key("C-q");
  EXPECT_EQ(pane.ExitCode(), 0);
}

// A file with a line that a patcher would refuse is not opened: each such
// line is named as apply names it, and the screen never starts.
TEST_F(EditScreen, AFileWithARefusedLineIsNotOpened) {
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA18=99\r\n; fine\r\nPA09=4\r\n");
  EditPane pane(dir, "p.txt");
  EXPECT_EQ(pane.ExitCode(), 65);
  EXPECT_EQ(pane.Line(1), "parmpatch: p.txt:1: PA18 Frack: 99 is outside 1 to 15");
  EXPECT_EQ(pane.Line(2), "parmpatch: p.txt:3: PA09 T-Timeout: 4 is outside 5 to 600");
  pane.ExpectTerminalAsBefore();
}

// A terminal smaller than 80x25 is refused as the patchers refuse it; a
// window made smaller while the screen runs shows a line saying so, and made
// large again shows the whole screen.
TEST_F(EditScreen, ASmallTerminalIsRefusedAndAResizeRedraws) {
  {
    const fs::path& dir = NextDirectory();
    WriteFile(dir / "p.txt", "PA18=5\r\n");
    EditPane pane(dir, "p.txt", Size{79, 25});
    EXPECT_EQ(pane.ExitCode(), 64);
    std::string shown;
    for (const std::string& line : pane.Lines()) shown += line;
    EXPECT_NE(shown.find("parmpatch: edit: the settings screen needs a terminal of at least 80 "
                         "columns and 25 lines; this one has 79 columns and 25 lines"),
              std::string::npos)
        << pane.Dump();
    pane.ExpectTerminalAsBefore();
    EXPECT_EQ(Read("p.txt"), "PA18=5\r\n");
  }
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA18=5\r\n");
  EditPane pane(dir, "p.txt");
  ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
  pane.Resize(70, 20);
  ASSERT_TRUE(Eventually([&] {
    return pane.Line(1).find("80") != std::string::npos && pane.Line(10).empty();
  })) << pane.Dump();
  pane.Resize(80, 25);
  ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
  EXPECT_TRUE(pane.Shows(25, "Arrows Tab move"));
  pane.Key("C-q");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
}

// A window larger than 80x25 is used whole: the status area on its last
// lines, the three columns of parameters and the identity's parts further
// apart, a command text of 80 characters whole on one line.
TEST_F(EditScreen, AWindowLargerThan80x25IsUsedWhole) {
  std::string text;
  for (int i = 0; text.size() < 80; ++i) text += static_cast<char>('A' + i % 26);
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA18=5\r\nPA17=3\r\nMYID=QX1NOD\r\nCMDT=" + text + "\r\n");
  EditPane pane(dir, "p.txt " + ReleaseOption(), kSizes[1]);
  ASSERT_TRUE(pane.Shows(40, "Arrows Tab move  / find"));
  EXPECT_TRUE(pane.Shows(38, "ALIA Ident: up to 6 characters  (not set)"));
  EXPECT_EQ(pane.Line(pane.ParamLine(18)).find(ParamShown(18, "Frack", "5")), 80u) << pane.Dump();
  EXPECT_EQ(pane.Line(pane.ParamLine(17)).find(ParamShown(17, "SlotTime", "3")), 40u)
      << pane.Dump();
  EXPECT_EQ(pane.Line(pane.Identity()).find("Call: QX1NOD"), 40u) << pane.Dump();
  int command_line = pane.Texts() + (Routes() ? 1 : 3);
  EXPECT_EQ(pane.Line(command_line), "CMDT: '" + text + "'") << pane.Dump();
  EXPECT_EQ(pane.Line(command_line + 1),
            Routes() ? "ZIEL:                                   DIGI:" : "");
  pane.Key("C-q");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
}

// A resize draws the screen anew for the new size, with nothing left of the
// one before: from 80x25 to 120x40 and back the pane is as one started at
// that size shows it; made smaller than 80x25 it shows the line saying so,
// made large again the whole screen; an edit under way goes on.
TEST_F(EditScreen, AResizeDrawsTheScreenAnewForTheNewSize) {
  const std::string before = "; node\r\nPA18=5\r\n";
  std::string started_at[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path& dir = NextDirectory();
    WriteFile(dir / "p.txt", before);
    EditPane pane(dir, "p.txt", kSizes[i]);
    ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
    started_at[i] = pane.Escaped();
    pane.Key("C-q");
    EXPECT_EQ(pane.ExitCode(), 0);
  }
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", before);
  EditPane pane(dir, "p.txt");
  ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
  auto shows_as_started = [&](int i) {
    bool same = static_cast<bool>(Eventually([&] { return pane.Escaped() == started_at[i]; }));
    if (!same) ADD_FAILURE() << "not as started at its size\n" << pane.Escaped();
    return same;
  };
  ASSERT_TRUE(shows_as_started(0));
  pane.ResizeTo(kSizes[1]);
  ASSERT_TRUE(shows_as_started(1));
  pane.ResizeTo(kSizes[0]);
  ASSERT_TRUE(shows_as_started(0));
  pane.ResizeTo(Size{70, 20});
  ASSERT_TRUE(Eventually([&] {
    std::vector<std::string> lines = pane.Lines();
    return lines[0] == "This program needs 80x25 and waits: the terminal is 70x20" &&
           std::all_of(lines.begin() + 1, lines.end(),
                       [](const std::string& l) { return l.empty(); });
  })) << pane.Dump();
  pane.ResizeTo(kSizes[1]);
  ASSERT_TRUE(shows_as_started(1));
  // In the field: the value typed stays in it on the field's new line.
  pane.Type("/pa18");
  pane.Key("Enter");
  pane.Key("Enter");
  pane.Key("C-u");
  pane.Type("9");
  ASSERT_TRUE(pane.Shows(pane.Status(), "PA18 Frack: 1 to 15; Enter takes it"));
  pane.ResizeTo(kSizes[0]);
  ASSERT_TRUE(pane.Shows(pane.Status(), "PA18 Frack: 1 to 15; Enter takes it"));
  EXPECT_TRUE(pane.Shows(pane.Field(), "9"));
  pane.Key("Enter");
  ASSERT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "9")));
  SaveAndQuit(pane, "p.txt");
  EXPECT_EQ(Read("p.txt"), "; node\r\nPA18=9\r\n");
}

// The Windows console's window resized: Wine's console keeps its first size,
// so window-probe.exe (parmpatch.exe with a window that the file "window"
// sizes) makes the resizes, in a pane of 120x40: from 80x25 to 120x40, then
// smaller than 80x25 (the line saying so) and large again; an edit goes on.
TEST_F(EditScreen, AResizeOfTheConsolesWindowDrawsTheScreenAnew) {
  if (!testing_support::ThroughRunner() || Program().extension() != ".exe") {
    GTEST_SKIP() << "the Windows build under Wine";
  }
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA18=5\r\n");
  auto window = [&](Size size) {
    WriteFile(dir / "window.new", std::to_string(size.width) + " " + std::to_string(size.height));
    fs::rename(dir / "window.new", dir / "window");
  };
  window(kSizes[0]);
  EditPane pane(dir, Program().parent_path() / "window-probe.exe", "p.txt", kSizes[1]);
  pane.SizedAs(kSizes[0]);
  ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
  ASSERT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "5")));
  window(kSizes[1]);
  pane.SizedAs(kSizes[1]);
  ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
  EXPECT_TRUE(Eventually([&] {
    return pane.Line(pane.ParamLine(18)).find(ParamShown(18, "Frack", "5")) == 80;
  })) << pane.Dump();
  window(Size{70, 20});
  ASSERT_TRUE(pane.Shows(1, "This program needs 80x25 and waits: the terminal is 70x20"));
  window(kSizes[1]);
  ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
  pane.SetValue("pa18", "9");
  ASSERT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "9")));
  SaveAndQuit(pane, "p.txt");
  EXPECT_EQ(Read("p.txt"), "PA18=9\r\n");
}

// Ctrl-C ends the screen as it ends a patcher ("^C", 255), a signal with
// 128 + the signal; unsaved changes are not saved, the terminal is restored.
TEST_F(EditScreen, CtrlCAndSignalsEndItWithoutSavingAndRestoreTheTerminal) {
  struct Ending {
    std::string what;
    int signal_number;  // 0: Ctrl-C typed
    int exit_code;
  };
  const Ending endings[] = {{"Ctrl-C", 0, 255}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    const fs::path& dir = NextDirectory();
    WriteFile(dir / "p.txt", "PA18=5\r\n");
    EditPane pane(dir, "p.txt");
    ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
    pane.SetValue("pa18", "7");
    ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "7")));
    if (ending.signal_number == 0) {
      pane.Key("C-c");
    } else {
      pid_t pid = pane.ProgramPid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(::kill(pid, ending.signal_number), 0);
    }
    EXPECT_EQ(pane.ExitCode(), ending.exit_code);
    pane.ExpectTerminalAsBefore();
    if (ending.signal_number == 0) {
      bool caret = false;
      for (const std::string& line : pane.Lines())
        caret = caret || line.find("^C") != std::string::npos;
      EXPECT_TRUE(caret) << pane.Dump();
    }
    EXPECT_EQ(Read("p.txt"), "PA18=5\r\n");
  }
}

// Ctrl-Z gives the terminal back and stops; fg brings back raw mode and the
// whole screen, and the edit goes on.
TEST_F(EditScreen, CtrlZStopsAndFgBringsTheScreenBack) {
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA18=5\r\n");
  EditPane pane(
      dir, testing_support::RunLine{"set -m; " + EditPane::Command("p.txt") +
                                    "; code=$?; if [ $code = 148 ]; then stty -a > stty.stopped; "
                                    "echo 'the shell was here'; fg; code=$?; fi"});
  ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
  pane.Key("C-z");
  fs::path stopped = dir / "stty.stopped";
  ASSERT_TRUE(Eventually([&] { return fs::exists(stopped) && !ReadText(stopped).empty(); }))
      << "the program did not stop\n"
      << pane.Dump();
  EXPECT_EQ(ReadText(stopped), ReadText(dir / "stty.before"));
  ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
  ASSERT_TRUE(pane.Shows(25, "Arrows Tab move"));
  pane.SetValue("pa18", "8");
  ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "8")));
  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(pane, "p.txt"));
  EXPECT_EQ(Read("p.txt"), "PA18=8\r\n");
}

// A window resized while the program is stopped is taken when fg continues
// it: the screen is drawn for the new size.
TEST_F(EditScreen, AWindowResizedWhileStoppedIsTakenAtFg) {
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA18=5\r\n");
  ASSERT_EQ(::mkfifo((dir / "go").c_str(), 0600), 0);
  EditPane pane(dir, testing_support::RunLine{
                         "set -m; " + EditPane::Command("p.txt") +
                         "; code=$?; if [ $code = 148 ]; then : > stopped; read go < go; fg; "
                         "code=$?; fi"});
  ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
  pane.Key("C-z");
  ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "stopped"); })) << pane.Dump();
  pane.ResizeTo(kSizes[1]);
  WriteFile(dir / "go", "go\n");
  ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
  EXPECT_TRUE(pane.Shows(pane.ParamLine(18), ParamShown(18, "Frack", "5")));
  pane.ResizeTo(kSizes[0]);
  ASSERT_TRUE(pane.Shows(pane.Keys(), "Arrows Tab move"));
  pane.Key("C-q");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
}

// The keys that move between the settings, each from where the one before
// left the cursor; F1 and ? show the keys, any key goes back.
TEST_F(EditScreen, TheKeysMoveBetweenTheSettings) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width));
    const fs::path& dir = NextDirectory();
    WriteFile(dir / "p.txt", "PA18=5\r\n");
    EditPane pane(dir, "p.txt " + ReleaseOption(), size);
    ASSERT_TRUE(pane.Shows(pane.Status(), "ALIA Ident:"));
    struct Move {
      std::string keys;  // tmux's names
      std::string keyword;
    };
    const std::string last = Routes() ? "DIGI" : "CMDT";
    const Move moves[] = {
        {"Right", "MYID"},  {"Tab", "SSID"},   {"Down", "PA03"},     {"Down", "PA06"},
        {"Left", "PA05"},   {"BTab", "PA04"},  {"Up", "PA01"},       {"Up", "ALIA"},
        {"Left", last},     {"Right", "ALIA"}, {"PageDown", "PA13"}, {"PageDown", "PA28"},
        {"PageUp", "PA13"}, {"End", last},     {"Home", "ALIA"},     {"Up", "ALIA"},
    };
    for (const Move& move : moves) {
      SCOPED_TRACE(move.keys);
      pane.Key(move.keys);
      ASSERT_TRUE(pane.Shows(pane.Status(), move.keyword + " ")) << pane.Dump();
    }
    for (const std::string key : {"F1", "?"}) {
      pane.Key(key == "?" ? "'?'" : key);
      ASSERT_TRUE(pane.Shows(3, "Keys")) << key;
      EXPECT_TRUE(pane.Shows(9, "Enter                     edit the value under the cursor"));
      pane.Key("x");
      ASSERT_TRUE(pane.Shows(pane.Identity(), "Ident: ")) << key;
    }
    EXPECT_TRUE(pane.Shows(pane.Status(), "ALIA Ident:"));
    pane.Key("C-q");
    EXPECT_EQ(pane.ExitCode(), 0);
    pane.ExpectTerminalAsBefore();
  }
}

// Without the screen: what edit refuses before it starts, run as a process
// without a terminal.
TEST_F(EditScreen, WhatIsRefusedBeforeTheScreenStarts) {
  const fs::path& dir = NextDirectory();
  WriteFile(dir / "p.txt", "PA18=5\r\n");
  WriteFile(dir / "bad.txt", "PA18=0\r\n");
  WriteFile(dir / "two.bin", Read(ImageName()) + Read(ImageName()));
  struct Refused {
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  };
  const Refused refused[] = {
      {{"edit", "p.txt"},
       64,
       "parmpatch: edit: the settings screen needs a terminal on standard input; without one, "
       "use parmpatch apply -e LINE\n"},
      {{"edit", "-"},
       64,
       "parmpatch: edit: standard input (-) is the screen's keyboard; name a file\n"},
      {{"edit", ImageName(), "-o", "out.bin", "--image", ImageName()},
       64,
       "parmpatch: edit: --image names the image of a patch control file; with -o, FILE is the "
       "image\n"},
      {{"edit", "bad.txt"}, 65, "parmpatch: bad.txt:1: PA18 Frack: 0 is outside 1 to 15\n"},
      {{"edit", "two.bin", "-o", "out.bin"},
       64,
       "parmpatch: two.bin: holds two images (a 27C512 of 65536 bytes): choose one with --bank 0 "
       "(0000-7FFF) or --bank 1 (8000-FFFF)\n"},
      {{"edit", "--bank", "1", "p.txt"},
       64,
       "parmpatch: edit: --bank chooses the bank of an image: of IMAGE with -o, or of --image\n"},
      {{"edit", ImageName(), "-o", "-"},
       64,
       "parmpatch: edit: standard output (-) is the screen; name a file as OUTPUT\n"},
      {{"edit", "none.bin", "-o", "out.bin"},
       66,
       "parmpatch: none.bin: No such file or directory\n"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.arguments[1]);
    testing_support::ProcessResult result =
        testing_support::RunProcessWithin(std::chrono::seconds(20), Program(), r.arguments, dir);
    EXPECT_EQ(result.exit_code, r.exit_code);
    EXPECT_EQ(result.err, r.message);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
  EXPECT_EQ(Read("p.txt"), "PA18=5\r\n");
}

}  // namespace
