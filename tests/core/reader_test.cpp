// The patch control file reader: single lines, whole files, and the number
// reader.
#include "patchfile/reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "patchfile/number_reader.h"
#include "platform/files/files.h"
#include "tests/core/core_fixture.h"

namespace {

using namespace core_tests;

// The exit code of a faulty line's error block, or 0.
int ExitCodeOf(std::optional<image::ErrorCode> fault) {
  return fault ? image::Describe(*fault).exit_code : 0;
}

// What a setting holds, as text: the stored characters of a text setting, the
// number of SSID or a parameter ("PA07").
std::string Stored(const image::Settings& settings, std::string_view key) {
  // A text is returned through its view, so one that was never set gives "", while one set to
  // nothing gives its blanks. The tests use this to tell an ignored line from an empty value.
  const image::TextSettings& texts = settings.texts;
  if (key == "MYID") return std::string(texts.myid.view());
  if (key == "ALIA") return std::string(texts.alia.view());
  if (key == "SSID") return std::to_string(texts.ssid);
  if (key == "PWRD") return std::string(texts.pwrd.view());
  if (key == "CTXT") return std::string(texts.ctxt.view());
  if (key == "QTXT") return std::string(texts.qtxt.view());
  if (key == "CMDT") return std::string(texts.cmdt.view());
  if (key == "ZIEL") return std::string(texts.ziel.view());
  if (key == "DIGI") return std::string(texts.digi.view());
  // Any other key is taken as a parameter: "PA07" gives "07" and then 7. A key without digits from
  // its third character makes std::stoi throw.
  return std::to_string(settings.value(std::stoi(std::string(key.substr(2)))));
}

// What Notepad writes at the start of a text file.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}
// Built by count, because the literal "\0" would be taken as an empty string and the zero byte
// lost.
std::string Zero() {
  return std::string(1, '\0');
}

// The settings are returned for a faulty line as well, but SingleLines looks at them only when the
// line was taken.
struct Examined {
  int exit_code;  // of the error block, or 0 when the line was taken
  image::Settings settings;
};

// Examines one line in a fresh start state.
Examined Examine(std::string_view text) {
  Loaded loaded = StartWith(MakeImage());
  patchfile::Line line(text);
  std::optional<image::ErrorCode> fault;
  // Comments and lines without a known keyword never get to ExamineLine. They give 0 just as a
  // taken line does, so only the stored value shows which of the two happened.
  if (!patchfile::IsSkipped(line)) {
    fault = patchfile::ExamineLine(line, loaded.settings, ThisProfile()).fault;
  }
  return {ExitCodeOf(fault), loaded.settings};
}

TEST(Reader, SingleLines) {
  struct Case {
    std::string line;
    int exit_code;  // 0, or 52 to 55 for error 4 to 7
    std::string key;
    std::string stored;  // what the setting holds afterwards (when taken)
  };
  const std::string pwrd79(79, 'p');
  const std::string pwrd85 = "abcdefghij" + std::string(70, 'x') + "YZYZY";
  const bool routes = ThisRelease().routes;
  std::vector<Case> cases = {
      {"; any comment", 0, "MYID", ""},
      {"myid=QX1NOD", 0, "MYID", ""},
      {"Myid=QX1NOD", 0, "MYID", ""},
      {" MYID=QX1NOD", 0, "MYID", ""},
      {"\tMYID=QX1NOD", 0, "MYID", ""},
      {"MYID=QX1N", 0, "MYID", "QX1N  "},
      {"MYID=QX1NODXY", 0, "MYID", "QX1NOD"},
      {"MYID=qx1nod", 0, "MYID", "qx1nod"},
      {"MYID QX1NOD", 0, "MYID", "QX1NOD"},
      {"MYID=", 0, "MYID", Blanks(6)},
      {"MYID", 0, "MYID", Blanks(6)},
      {"MYI", 0, "MYID", ""},
      {"ALIA=HI LL", 0, "ALIA", "HI LL "},
      {"SSID=7 comment", 0, "SSID", "7"},
      {"SSID=$F", 0, "SSID", "15"},
      {"SSID=+3", 0, "SSID", "3"},
      {"SSID=16", 53, "", ""},
      {"SSID=256", 53, "", ""},
      {"SSID=-1", 53, "", ""},
      {"SSID=65541", 53, "", ""},  // read whole: not SSID 5
      {"SSID=", 53, "", ""},
      {"SSID", 53, "", ""},
      {"SSID= 7", 53, "", ""},
      {"SSID=7;", 53, "", ""},
      {"SSID=7\t", 53, "", ""},
      {"PWRD=" + pwrd79, 55, "", ""},
      {"PWRD=" + std::string(40, 'p') + " " + std::string(39, 'p'), 55, "", ""},
      {"PWRD=" + pwrd85, 0, "PWRD", pwrd85.substr(0, 80)},
      {"PWRD=" + std::string(80, 'k'), 0, "PWRD", std::string(80, 'k')},
      {"CTXT=", 0, "CTXT", " " + Zero() + Blanks(20)},
      {"CTXT=" + std::string(20, 'c'), 0, "CTXT", std::string(20, 'c') + " " + Zero()},
      {"CTXT=" + std::string(20, 'c') + std::string(10, 'd'), 0, "CTXT",
       std::string(20, 'c') + " " + Zero()},
      {"CTXT=Welcome to HILL", 0, "CTXT", "Welcome to HILL " + Zero() + Blanks(5)},
      {"QTXT=", 0, "QTXT", Zero() + Blanks(20)},
      {"QTXT=73 and bye", 0, "QTXT", "73 and bye" + Zero() + Blanks(10)},
      {"CMDT=A\\B\\C", 0, "CMDT", "A\rB\rC" + Blanks(75) + Zero()},
      {"PA18=$7", 0, "PA18", "7"},
      {"PA+1=5", 0, "PA01", "5"},
      {"PA01=100 maximum number of nodes", 0, "PA01", "100"},
      {"PA1=5", 52, "", ""},
      {"PA00=1", 52, "", ""},
      {"PA34=1", 52, "", ""},
      {"PA-1=1", 52, "", ""},
      {"PARAM=1", 52, "", ""},
      {"PA", 52, "", ""},
      {"PA01=", 53, "", ""},
      {"PA01 5", 53, "", ""},
      {"PA01=5;", 53, "", ""},
      {"PA01=$", 53, "", ""},
      {"PA01=-", 53, "", ""},
      // Numbers are read whole and must fit a 16-bit word.
      {"PA07=000000000005", 0, "PA07", "5"},
      {"PA01=65737", 54, "", ""},
      {"PA07=70000", 54, "", ""},
      {"PA07=2147483647", 54, "", ""},
      {"PA07=2147483648", 53, "", ""},  // no valid number at all
      {"PA07=$FFFFFFFF", 54, "", ""},
      {"PA07=$100000000", 53, "", ""},
      {"PA07=-32769", 54, "", ""},
      {"PA07=-32768", 0, "PA07", "32768"},
      {"PA30=-1", 0, "PA30", "65535"},
      {"PA30=$FFFF", 0, "PA30", "65535"},
      {"PA30=$10000", 54, "", ""},
      {"PA09=5", 0, "PA09", "5"},
      {"PA09=600", 0, "PA09", "600"},
      {"PA09=4", 54, "", ""},
      {"PA09=601", 54, "", ""},
      {"PA31=249", 54, "", ""},
      {"PA33=2", 54, "", ""},
      {"PA15=65535", 0, "PA15", "65535"},
      {"ZIEL=qx2dst-3", 0, "ZIEL", "QX2DST\x66"},
      {"ZIEL=QX2D", 0, "ZIEL", "QX2D  `"},
      {"ZIEL=QX2D-", 0, "ZIEL", "QX2D  `"},
      {"ZIEL=QX2D-$A", 0, "ZIEL", "QX2D  \x74"},
      {"ZIEL=QX2D-16", 53, "", ""},
      {"ZIEL=QX2D-X", 53, "", ""},
      {"ZIEL=QX2D-65541", 53, "", ""},
      {"ZIEL=QX2DSTX", 0, "ZIEL", "QX2DST`"},
      // Without a "-" in columns 6 to 12 the SSID is read from column 13.
      {"ZIEL=QX2DSTX7", 0, "ZIEL", "QX2DSTn"},
      {"DIGI=QX2DSTXY-3", 53, "", ""},
      {"ZIEL=QX2DSTX-5", 53, "", ""},
      {"ZIEL QX2D-3", 0, "ZIEL", "QX2D  `"},
      {"ZIEL=QX2 ab-c", 0, "ZIEL", "QX2 AB`"},
      {"DIGI=QX3DIG-15 via", 0, "DIGI", "QX3DIG~"},
      {"DIGI=QX3-1X", 53, "", ""},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.line);
    bool route_line = c.line.starts_with("ZIEL") || c.line.starts_with("DIGI");
    if (route_line && !routes) {
      // 1.22e knows no ZIEL or DIGI: the line is ignored like any other.
      c = {c.line, 0, c.line.substr(0, 4), c.line.starts_with("ZIEL") ? "ZIEL4 `" : "DIGI1 `"};
    }
    Examined examined = Examine(c.line);
    EXPECT_EQ(examined.exit_code, c.exit_code);
    if (c.exit_code == 0) {
      EXPECT_EQ(Stored(examined.settings, c.key), c.stored);
    }
  }
}

// The faulty line is kept with the settings so that a test can check what the user would be shown.
// It is empty when no line was faulty.
struct ReadBack {
  int exit_code;  // of the error block, or 0
  image::Settings settings;
  patchfile::Line faulty_line;
};

// Reads a whole patch control file through ReadPatchFile.
ReadBack ReadContent(const WorkDir& dir, std::string_view content) {
  Loaded loaded = StartWith(MakeImage());
  // Written under the directory's path but opened below by its bare name, so the WorkDir must be
  // the current directory as long as this runs. Each call overwrites the file of the call before.
  testing_support::WriteFile(dir / "p.txt", content);
  platform::files::InputFile file;
  EXPECT_EQ(platform::files::OpenRead("p.txt", file), 0);
  patchfile::ReadOutcome outcome = patchfile::ReadPatchFile(file, loaded.settings, ThisProfile());
  EXPECT_FALSE(outcome.io_failure);
  // After a fault the file is released here by the caller, while after a complete read
  // ReadPatchFile has closed it itself.
  if (outcome.fault) {
    platform::files::Release(file);
    return {ExitCodeOf(outcome.fault->code), loaded.settings, outcome.fault->line};
  }
  EXPECT_FALSE(platform::files::IsOpen(file)) << "closed at its end";
  return {0, loaded.settings, {}};
}

TEST(Reader, WholeFiles) {
  struct Case {
    const char* name;
    std::string content;
    int exit_code;
    std::vector<std::pair<std::string, std::string>> stored;
  };
  // Together with the 7 characters of "PA01=5 " this makes a line of 150.
  const std::string long_tail(143, 'x');
  const examples::ImageBytes loaded = MakeImage();
  // The value PA01 has before any line is read, low byte first. It matches only because MakeImage
  // without arguments gives the same bytes here and in ReadContent.
  const std::string loaded_pa01 = std::to_string(loaded[159] | loaded[160] << 8);
  // CR, LF and CR LF each end a line, and Ctrl-Z ends the file even in the middle of one. Lines
  // before a faulty one keep their effect, and those after it are not read. The literal with
  // Ctrl-Z is split before "BC" because B and C are hexadecimal digits and would otherwise become
  // part of the \x1a escape. A byte-order mark counts only when it is whole and at the very start
  // of the file; elsewhere its first byte makes the line a comment.
  const std::vector<Case> cases = {
      {"empty file", "", 0, {{"MYID", ""}, {"PA01", loaded_pa01}}},
      {"comments only", "; one\r\n; two\r\n", 0, {{"MYID", ""}}},
      {"CR LF", "MYID=QX1AAA\r\nALIA=HILL\r\n", 0, {{"MYID", "QX1AAA"}, {"ALIA", "HILL  "}}},
      {"CR only", "MYID=QX1AAA\rALIA=HILL\r", 0, {{"MYID", "QX1AAA"}, {"ALIA", "HILL  "}}},
      {"LF only: each line feed ends a line",
       "MYID=QX1AAA\nALIA=HILL\nPA01=99\n",
       0,
       {{"MYID", "QX1AAA"}, {"ALIA", "HILL  "}, {"PA01", "99"}}},
      {"LF only: the first faulty line stops",
       "MYID=QX1AAA\nPA01=999\nALIA=HILL\n",
       54,
       {{"MYID", "QX1AAA"}}},
      {"CR, CR LF and LF mixed",
       "MYID=QX1AAA\rALIA=HILL\nPA01=98\r\nPA02=7",
       0,
       {{"MYID", "QX1AAA"}, {"ALIA", "HILL  "}, {"PA01", "98"}, {"PA02", "7"}}},
      {"last line without line end", "ALIA=HILL\r\nPA01=77", 0, {{"PA01", "77"}}},
      {"Ctrl-Z in the middle of a line",
       "MYID=QX1A\x1a"
       "BC\r\nPA01=999\r\n",
       0,
       {{"MYID", "QX1A  "}}},
      {"Ctrl-Z at the start of a line", "MYID=QX1AAA\r\n\x1aPA01=999\r\n", 0, {{"MYID", "QX1AAA"}}},
      {"CR LF LF: the second line feed ends an empty line",
       "ALIA=HILL\r\n\nMYID=QX1AAA\r\n",
       0,
       {{"ALIA", "HILL  "}, {"MYID", "QX1AAA"}}},
      {"150-character line, then a normal one",
       "PA01=5 " + long_tail + "\r\nALIA=HILL\r\n",
       0,
       {{"PA01", "5"}, {"ALIA", "HILL  "}}},
      {"duplicate keyword: the later stands",
       "MYID=AAAAAA\r\nMYID=BBBBBB\r\n",
       0,
       {{"MYID", "BBBBBB"}}},
      {"duplicate keyword: the earlier is checked", "PA01=0\r\nPA01=5\r\n", 54, {}},
      {"the first faulty line stops", "PA01=5\r\nPA02=x\r\nPA03=z\r\n", 53, {{"PA01", "5"}}},
      {"a byte-order mark at the start is passed over",
       kByteOrderMark + "MYID=QX1BOM\r\nALIA=HILL\r\n",
       0,
       {{"MYID", "QX1BOM"}, {"ALIA", "HILL  "}}},
      {"a byte-order mark before a faulty first line", kByteOrderMark + "PA34=1\r\n", 52, {}},
      {"a byte-order mark alone", kByteOrderMark, 0, {{"MYID", ""}}},
      {"a byte-order mark on a later line starts a comment",
       "MYID=QX1AAA\r\n" + kByteOrderMark + "PA34=1\r\n",
       0,
       {{"MYID", "QX1AAA"}}},
      {"a part of a byte-order mark starts a comment",
       kByteOrderMark.substr(0, 2) + "PA34=1\r\nALIA=HILL\r\n",
       0,
       {{"ALIA", "HILL  "}}},
  };
  WorkDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBack read = ReadContent(dir, c.content);
    EXPECT_EQ(read.exit_code, c.exit_code);
    // Only the settings named in the case are compared, so an empty list checks the exit code
    // alone.
    for (const auto& [key, value] : c.stored) EXPECT_EQ(Stored(read.settings, key), value) << key;
  }
}

TEST(Reader, ALongLineIsExaminedAndShownAsItsFirst100Characters) {
  WorkDir dir;
  // 7 + 143 = 150 characters, 50 more than a line holds.
  std::string line = "PA99=1 " + std::string(143, 'x');
  ReadBack read = ReadContent(dir, line + "\r\n");
  EXPECT_EQ(read.exit_code, 52);
  EXPECT_EQ(read.faulty_line.view(), line.substr(0, 100));
  // A byte-order mark before it takes none of its 100 columns.
  read = ReadContent(dir, kByteOrderMark + line + "\r\n");
  // The mark is three bytes long. If it counted, the line would end three characters earlier.
  EXPECT_EQ(read.faulty_line.view(), line.substr(0, 100));
  if (ThisRelease().routes) {
    // The "-" beyond column 100 is never seen: the SSID stays 0 and the call
    // sign ends at the value end.
    ReadBack route = ReadContent(dir, "ZIEL=QX2D " + std::string(100, 'a') + "-3");
    EXPECT_EQ(route.exit_code, 0);
    EXPECT_EQ(Stored(route.settings, "ZIEL"), "QX2D  `");
  }
}

// The second line has SSID 16, one too many. In 1.22i it stops the run after ZIEL has been stored
// with 96 + 2 * 3 = 102. In 1.22e neither line is looked at, so the same file passes.
TEST(Reader, OnlyRelease122iKnowsZielAndDigi) {
  WorkDir dir;
  ReadBack read = ReadContent(dir, "ZIEL=QX2DST-3\r\nDIGI=QX3DIG-16\r\n");
  if (ThisRelease().routes) {
    EXPECT_EQ(read.exit_code, 53);
    EXPECT_EQ(Stored(read.settings, "ZIEL"), "QX2DST\x66");
  } else {
    EXPECT_EQ(read.exit_code, 0);
  }
}

// What the user is shown of a line: no password character, also under a
// mistyped keyword or none.
TEST(Reader, MaskPasswordLeavesNoPasswordCharacterInALine) {
  const std::string password(80, 'k');
  const std::string stars(80, '*');
  struct Case {
    std::string line;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"PWRD=" + password, "PWRD=" + stars},
      {"PWRD=" + password.substr(0, 3), "PWRD=***"},
      // The keyword in any letter case, at the start or after a blank.
      {"pwrd=abc", "pwrd=***"},
      {"Pwrd=abc", "Pwrd=***"},
      {" pWrD=abc", " pWrD=***"},
      {"SSID=16 Pwrd=abc def", "SSID=16 Pwrd=*******"},
      // The shape of a password: 40 characters without a blank from column 6.
      {"PASS=" + password, "PASS=" + stars},
      {"PWDR=" + password + " the node's", "PWDR=" + stars + std::string(11, '*')},
      {"PA01=5 " + std::string(40, 'k'), "PA01=" + std::string(42, '*')},
      {"PA01=" + std::string(20, 'k') + "\t" + std::string(19, 'k'),
       "PA01=" + std::string(40, '*')},
      {"PA99=1 " + std::string(93, 'x'), "PA99=" + std::string(95, '*')},
      // A "pwrd" inside such a value hides none of what comes before it.
      {"PASS=Xy7Kq9" + std::string(24, 'k') + "pwrdH6jK" + std::string(30, 'k'),
       "PASS=" + std::string(68, '*')},
      {"PASS=" + std::string(36, 'k') + "PWRD", "PASS=" + std::string(40, '*')},
      // 39 are no password; neither are words, nor columns 1 to 5.
      {"PASS=" + std::string(39, 'k'), "PASS=" + std::string(39, 'k')},
      {"PA01=5 " + std::string(39, 'k') + " and more",
       "PA01=5 " + std::string(39, 'k') + " and more"},
      {"CMDT=a line of many words, but none of them is very long at all",
       "CMDT=a line of many words, but none of them is very long at all"},
      {"PASSWORD" + std::string(36, 'k'), "PASSWORD" + std::string(36, 'k')},
      {"PASSWORD" + std::string(37, 'k'), "PASSW" + std::string(40, '*')},
  };
  for (const Case& c : cases) {
    patchfile::Line line(c.line);
    patchfile::MaskPassword(line);
    EXPECT_EQ(line.view(), c.shown.substr(0, 100)) << c.line;
  }
}

TEST(Reader, BinaryGarbageNeverCrashes) {
  WorkDir dir;
  // The seed is fixed, so each run tries the same 50 files and a failure can be repeated.
  std::mt19937 random(20261222);
  for (int round = 0; round < 50; ++round) {
    // From 0 to 599 bytes, so the empty file can occur too.
    std::string content(static_cast<std::size_t>(random() % 600), '\0');
    for (char& c : content) c = static_cast<char>(random());
    // Some lines that look like keyword lines, with garbage after them.
    if (round % 2 == 0) content.insert(random() % (content.size() + 1), "\rPA07=");
    int code = ReadContent(dir, content).exit_code;
    // Whatever the bytes are, the reader must either take the file or stop with one of the four
    // line errors. Which of them it is does not matter here.
    EXPECT_TRUE(code == 0 || (code >= 52 && code <= 55)) << code;
  }
}

// Three results are told apart. From -32768 to 65535 a number is valid, and a negative one is kept
// as its 16-bit word: -1 is 65536 - 1 = 65535. Outside that range it is kOutOfRange as long as its
// digits still fit, up to 2147483647 in decimal and $FFFFFFFF in hexadecimal. Anything larger is
// kInvalid, like text that is no number.
TEST(NumberReader, ReadsTheNumberWholeWithin16Bits) {
  using patchfile::NumberStatus;
  struct Case {
    const char* text;
    NumberStatus status;
    unsigned value;
  };
  // The limit for decimal digits applies before the sign, so -2147483648 is invalid while
  // -2147483647 is only out of range. Leading zeros do not count against any limit. Blanks may
  // stand before the number but not after it or behind the sign, and a tab is not a blank. The
  // sign comes before the "$": "-$1" is valid and "$-5" is not.
  const Case cases[] = {
      {"0", NumberStatus::kValid, 0},
      {"7", NumberStatus::kValid, 7},
      {"   12", NumberStatus::kValid, 12},
      {"+3", NumberStatus::kValid, 3},
      {"-1", NumberStatus::kValid, 65535},
      {"-0", NumberStatus::kValid, 0},
      {"-32768", NumberStatus::kValid, 32768},
      {"65535", NumberStatus::kValid, 65535},
      {"000000000065535", NumberStatus::kValid, 65535},
      {"$F", NumberStatus::kValid, 15},
      {"$ff", NumberStatus::kValid, 255},
      {"$FFFF", NumberStatus::kValid, 65535},
      {"$0000000000FFFF", NumberStatus::kValid, 65535},
      {"-$1", NumberStatus::kValid, 65535},
      {"+$10", NumberStatus::kValid, 16},
      {"65536", NumberStatus::kOutOfRange, 0},
      {"-32769", NumberStatus::kOutOfRange, 0},
      {"$10000", NumberStatus::kOutOfRange, 0},
      {"2147483647", NumberStatus::kOutOfRange, 0},
      {"-2147483647", NumberStatus::kOutOfRange, 0},
      {"$FFFFFFFF", NumberStatus::kOutOfRange, 0},
      {"000000000002147483647", NumberStatus::kOutOfRange, 0},
      {"2147483648", NumberStatus::kInvalid, 0},
      {"-2147483648", NumberStatus::kInvalid, 0},
      {"99999999999999999999999999", NumberStatus::kInvalid, 0},
      {"$100000000", NumberStatus::kInvalid, 0},
      {"$FFFFFFFFFFFFFFFFFFFF", NumberStatus::kInvalid, 0},
      {"", NumberStatus::kInvalid, 0},
      {"   ", NumberStatus::kInvalid, 0},
      {"+", NumberStatus::kInvalid, 0},
      {"-", NumberStatus::kInvalid, 0},
      {"$", NumberStatus::kInvalid, 0},
      {"-$", NumberStatus::kInvalid, 0},
      {"5 ", NumberStatus::kInvalid, 0},
      {"\t5", NumberStatus::kInvalid, 0},
      {"- 5", NumberStatus::kInvalid, 0},
      {"+-5", NumberStatus::kInvalid, 0},
      {"$G", NumberStatus::kInvalid, 0},
      {"$-5", NumberStatus::kInvalid, 0},
      {"0x10", NumberStatus::kInvalid, 0},
      {"1=", NumberStatus::kInvalid, 0},
      {"12a", NumberStatus::kInvalid, 0},
      {"99999999999999999999x", NumberStatus::kInvalid, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    patchfile::Number number = patchfile::ReadNumber(c.text);
    EXPECT_EQ(number.status, c.status);
    // The value is compared only for a valid number; the 0 in the other cases is a filler and
    // promises nothing about the result.
    if (c.status == NumberStatus::kValid) {
      EXPECT_EQ(number.value, c.value);
    }
  }
}

}  // namespace
