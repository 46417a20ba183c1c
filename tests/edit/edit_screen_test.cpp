// parmpatch edit in a real terminal: the built program in a tmux pane of
// 80x25 and of 120x40, keys sent with send-keys, the pane read back with
// capture-pane, the saved file compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/this_profile.h"
#include "tests/support/tmux.h"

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
std::string ImageName() {
  return Routes() ? "KX122I.BIN" : "KX122E.BIN";
}

struct Size {
  int width;
  int height;
};
constexpr Size kSizes[] = {{80, 25}, {120, 40}};

class EditPane : public TmuxPane {
 public:
  EditPane(const fs::path& directory, const std::string& arguments, Size size = {80, 25})
      : TmuxPane(directory, PARMPATCH_COMMAND_BINARY, "edit " + arguments, size.width,
                 size.height) {}

  // Waits until line n holds the text; a failure with the screen otherwise.
  bool Shows(int n, const std::string& text) const {
    bool seen =
        static_cast<bool>(Eventually([&] { return Line(n).find(text) != std::string::npos; }));
    if (!seen) ADD_FAILURE() << "line " << n << " never showed \"" << text << "\"\n" << Dump();
    return seen;
  }
  // The whole pane with its escape sequences.
  std::string Escaped() const { return Tmux("capture-pane -p -e -t run").out; }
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
      ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
      pane.Type("/frack");
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(23, "PA18 Frack: 1 to 15  (line 4)"));
      EXPECT_TRUE(pane.Shows(
          24, "time to wait for an acknowledgement before a frame is sent again (AX.25's T1)"));
      pane.Key("Enter");
      pane.Key("BSpace");
      pane.Type("9");
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "9")));
      pane.Type("/PA19");
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(23, "PA19 Maxframe: 1 to 7  (the image's value)"));
      pane.Key("Enter");
      pane.Key("C-u");
      pane.Type("3");
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(23, "PA19 Maxframe: 1 to 7  (changed, not saved)"));
      EXPECT_EQ(Read("p.txt"), before) << "nothing is written before Ctrl-S";
      pane.Key("C-s");
      ASSERT_TRUE(pane.Shows(23, "saved to p.txt"));
      pane.Key("C-q");
      EXPECT_EQ(pane.ExitCode(), 0);
      pane.ExpectTerminalAsBefore();
    }
    std::string after = "; the hill node" + e + e + "MYID=QX1NOD ; the call" + e +
                        "PA18=9 Frack 1..15" + e + "CTXT=Hello" + e + "; end" + e + "PA19=3" + e;
    EXPECT_EQ(Read("p.txt"), after);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "p.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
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
    EditPane pane(dir, "p.txt --release " + std::string(Routes() ? "i" : "e"), size);
    ASSERT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
    struct Refused {
      std::string find;
      std::string typed;
      std::string reason;
    };
    const Refused refused[] = {
        {"/pa18", "99", "PA18 Frack: 99 is outside 1 to 15"},
        {"/pa18", "x", "PA18 Frack: \"x\" is no number; it takes a number from 1 to 15"},
        {"/ssid", "16", "SSID: 16 is outside 0 to 15"},
        {"/ssid", "1 2", "SSID: a blank would end the value; it takes 0 to 15"},
    };
    for (const Refused& r : refused) {
      SCOPED_TRACE(r.typed);
      pane.Type(r.find);
      pane.Key("Enter");
      pane.Key("Enter");
      pane.Key("C-u");
      pane.Type(r.typed);
      pane.Key("Enter");
      ASSERT_TRUE(pane.Shows(23, r.reason));
      EXPECT_EQ(pane.Line(24).substr(0, r.typed.size()), r.typed) << "the field stays";
      pane.Key("Escape");
      ASSERT_TRUE(pane.Shows(25, "Arrows Tab move"));
    }
    EXPECT_TRUE(pane.Shows(10, ParamShown(18, "Frack", "5")));
    EXPECT_TRUE(pane.Shows(3, "SSID: 3"));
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
    pane.Type("/Frack");
    pane.Key("Enter");
    pane.Key("Enter");
    pane.Key("C-u");
    pane.Type("7");
    pane.Key("Enter");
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

}  // namespace
