// What parmdump writes: the dump's lines for settings that a line can or
// cannot express, the password, the differences of two images, the findings
// of a check, and its refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/dump/dump_fixture.h"
#include "tests/support/tmux.h"

namespace dump_tests {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// Overwrites the image in place from this offset, with no padding and no bounds check: the bytes
// must fit, and whatever they don't cover keeps its generated value. A text with a zero byte
// inside has to come as a std::string (kZero or the s suffix), since a view made from a plain
// literal would end at the first zero.
void Put(Bytes& image, std::size_t offset, std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(offset));
}
// Words lie low byte first: 40000 is 0x9C40, so 0x40 goes to the offset and 0x9C to the byte after
// it. Bits above the sixteenth are dropped.
void PutWord(Bytes& image, std::size_t offset, unsigned value) {
  image[offset] = static_cast<std::uint8_t>(value);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Fills a field to its full width, so that no generated byte stays behind: "Hello \0"s is 7 bytes,
// and 15 blanks make up the 22 of the connect text.
std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}
// Built from a count and a character because a std::string made from the literal "\0" would be
// empty.
const std::string kZero(1, '\0');

using Dumping = DumpTest;

// Each case puts bytes into a setting and names the line that the dump must
// hold for it: the setting's line, or the start of the comment that leaves it
// out.
TEST_P(Dumping, EachSettingIsALineOrACommentThatSaysWhy) {
  struct Case {
    const char* name;
    std::string keyword;  // where the bytes go
    std::string bytes;
    // Compared as a prefix, so a case may give just the start of a long comment; text after the
    // prefix is not checked.
    std::string line;  // a line of the dump
    // For keywords that exist only in the release with routes; the loop passes over these cases
    // for the other one.
    bool routes_only = false;
  };
  // The bytes follow the stored forms. An SSID is the character 96 + 2 * n: '`' (96) is 0, 'f'
  // (102) is 3, '~' (126) is 15, so the odd 97 and the 128 stand for none. The connect text is up
  // to 20 characters, a blank and a zero byte, filled to 22; the quit text has no such blank and
  // takes 21; the command text is 80 characters and a zero byte. A carriage return in the command
  // text is written as a backslash, which is why a real backslash there cannot be expressed. ZIEL
  // and DIGI are six characters and an SSID character.
  const std::vector<Case> cases = {
      {"call sign, blank-filled", "MYID", "QX1N  ", "MYID=QX1N"},
      {"call sign in lower case with a blank and a zero byte", "MYID", "qx1 n" + kZero,
       "MYID=qx1 n" + kZero},
      {"call sign with a carriage return", "MYID", "QX\rNOD",
       "; MYID left out: the image holds \"QX?NOD\", a line feed, carriage return or Ctrl-Z"},
      {"ident with a Ctrl-Z", "ALIA", "HI\x1aLL ", "; ALIA left out: the image holds \"HI?LL \""},
      {"ident with a line feed", "ALIA", "HI\nLL ", "; ALIA left out:"},
      {"SSID 0", "SSID", "`", "SSID=0"},
      {"SSID 15", "SSID", "~", "SSID=15"},
      {"an odd SSID byte", "SSID", "a",
       "; SSID left out: the image holds the byte 97, no SSID character of 0 to 15; the patchers "
       "write SSID 0 there when no line sets it"},
      {"an SSID byte above 126", "SSID", "\x80", "; SSID left out: the image holds the byte 128"},
      {"password without a blank", "PWRD", std::string(80, '!'), "PWRD=" + std::string(80, '!')},
      {"password with a blank", "PWRD", std::string(40, '!') + " " + std::string(39, '!'),
       "; PWRD left out: the image holds a password with a blank, line feed, carriage return or "
       "Ctrl-Z"},
      {"connect text in its form", "CTXT", "Hello \0"s + Blanks(15), "CTXT=Hello"},
      {"connect text of 20 characters", "CTXT", std::string(20, 'c') + " " + kZero,
       "CTXT=" + std::string(20, 'c')},
      {"connect text ending in blanks", "CTXT", "Hi   " + kZero + Blanks(16), "CTXT=Hi  "},
      {"connect text without the blank before its zero byte", "CTXT", "Hello" + kZero + Blanks(16),
       "; CTXT left out: the image holds \"Hello?                \", not the form a line writes"},
      {"connect text without a zero byte", "CTXT", std::string(22, 'x'), "; CTXT left out:"},
      {"connect text with a carriage return", "CTXT", "He\rlo \0"s + Blanks(15),
       "; CTXT left out: the image holds \"He?lo ?               \", a line feed, carriage return "
       "or Ctrl-Z"},
      {"quit text in its form", "QTXT", "Bye" + kZero + Blanks(17), "QTXT=Bye"},
      {"quit text ending in a blank", "QTXT", "Bye " + kZero + Blanks(16), "QTXT=Bye "},
      {"quit text without a zero byte", "QTXT", std::string(21, 'q'), "; QTXT left out:"},
      {"command text with a carriage return", "CMDT", "A\rB" + Blanks(77) + kZero, "CMDT=A\\B"},
      {"command text with a backslash", "CMDT", "A\\B" + Blanks(77) + kZero,
       "; CMDT left out: the image holds \"A\\B"},
      {"command text without its zero byte", "CMDT", "AB" + Blanks(79), "; CMDT left out:"},
      {"command text with a line feed", "CMDT", "A\nB" + Blanks(77) + kZero, "; CMDT left out:"},
      {"ZIEL with an SSID", "ZIEL", "QX2DSTf", "ZIEL=QX2DST-3", true},
      {"ZIEL with SSID 0", "ZIEL", "QX2D  `", "ZIEL=QX2D", true},
      {"ZIEL without a call sign", "ZIEL", "      f", "ZIEL=-3", true},
      {"ZIEL with a blank inside and SSID 0", "ZIEL", "QX2 AB`", "ZIEL=QX2 AB-", true},
      {"ZIEL with a blank inside and an SSID", "ZIEL", "QX2 ABb",
       "; ZIEL left out: the image holds \"QX2 ABb\", a blank inside the call sign and an SSID",
       true},
      {"ZIEL in lower case", "ZIEL", "qx2dst`",
       "; ZIEL left out: the image holds \"qx2dst`\", a lower-case letter, which the line "
       "upper-cases; the patchers write ZIEL4-0 there when no line sets it",
       true},
      {"DIGI with a dash", "DIGI", "QX-DIG`", "; DIGI left out:", true},
      {"DIGI with no SSID character", "DIGI", "QX3DIGa",
       "; DIGI left out: the image holds \"QX3DIGa\", no SSID character of 0 to 15; the patchers "
       "write DIGI1-0 there when no line sets it",
       true},
  };
  const expected::Release& r = release();
  // MYID, ALIA, SSID and PWRD lie at the same offset in both releases, while the texts and routes
  // come from the release's own table. The last return takes whatever is not ZIEL for DIGI, so a
  // case with a new keyword needs its own branch before it.
  auto offset_of = [&r](const std::string& keyword) -> std::size_t {
    if (keyword == "MYID") return expected::kMyid;
    if (keyword == "ALIA") return expected::kAlia;
    if (keyword == "SSID") return expected::kSsid;
    if (keyword == "PWRD") return expected::kPwrd;
    if (keyword == "CTXT") return r.ctxt;
    if (keyword == "QTXT") return r.qtxt;
    if (keyword == "CMDT") return r.cmdt;
    return keyword == "ZIEL" ? r.ziel : r.digi;
  };
  for (const Case& c : cases) {
    if (c.routes_only && !r.routes) continue;
    SCOPED_TRACE(c.name);
    // Each case starts from an image of its own, so the bytes of one never reach the next.
    Bytes image = WriteImage(3);
    Put(image, offset_of(c.keyword), c.bytes);
    WriteBytes("IMAGE", image);
    // With --password in every case, the PWRD cases get their line or the specific reason against
    // it, not the general comment that a dump without the option gives.
    testing_support::ProcessResult dumped = Dump({"--password", "IMAGE"});
    ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
    bool found = false;
    // Any line of the dump may match. Zero bytes take part in the comparison, as both sides are
    // std::string: the lower-case call sign is found together with the zero byte that ends it.
    for (const std::string& line : DumpLines(dumped.out)) found = found || line.starts_with(c.line);
    EXPECT_TRUE(found) << "no line begins with\n" << c.line << "\nin\n" << dumped.out;
  }
}

TEST_P(Dumping, OrderFirstLineAndParameterComments) {
  // The four parameters set below cover a value within its limits (7 in 1..15), one below (0 under
  // 1), one above (2 over 1) and the largest a word can hold. The other settings keep what the
  // generated image gives them.
  Bytes image = WriteImage(4);
  PutWord(image, expected::ParamOffset(18), 7);
  PutWord(image, expected::ParamOffset(1), 0);  // below Max-Nodes' 1
  image[expected::ParamOffset(33)] = 2;         // Kaltstart is 0 or 1
  // 65535 is both the upper limit of this parameter and the largest word; read as a signed number
  // it would come out as -1.
  PutWord(image, expected::ParamOffset(7), 65535);
  WriteBytes("NODE.IMG", image);
  testing_support::ProcessResult dumped = Dump({"NODE.IMG"});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  EXPECT_EQ(dumped.err, "");
  std::vector<std::string> lines = DumpLines(dumped.out);
  std::vector<std::string> keys;
  for (const std::string& line : lines) {
    // Reduces a line to four characters, whether the setting is written or left out: "PA18=7 Frack
    // 1..15" and "; PA01 left out" give PA18 and PA01. The first line, "; NODE.IMG: settings of",
    // gives NODE, which is why the expected list starts with it.
    keys.push_back(line.starts_with("; ") ? line.substr(2, 4) : line.substr(0, 4));
  }
  // PWRD has its place even though the dump runs without --password: the comment that leaves it
  // out stands where the line would.
  std::vector<std::string> want = {"NODE", "MYID", "ALIA", "SSID", "PWRD", "CTXT", "QTXT", "CMDT"};
  // The routes come after the texts and before the parameters, so they must be added before the
  // loop below.
  if (release().routes) want.insert(want.end(), {"ZIEL", "DIGI"});
  for (int n = 1; n <= 33; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "PA%02d", n);
    want.push_back(key);
  }
  // Comparing the whole lists also catches a setting that is missing, doubled or out of place.
  EXPECT_EQ(keys, want);
  EXPECT_EQ(lines[0], "; NODE.IMG: settings of firmware release " +
                          std::string(release().routes ? "1.22i" : "1.22e") +
                          ", to be applied with parmpatch-" + (release().routes ? "i" : "e"));
  // Returns the first line with this start. The "(none)" makes a missing line show up as a
  // readable mismatch in the comparisons below.
  auto line_of = [&lines](std::string_view start) {
    for (const std::string& line : lines) {
      if (line.starts_with(start)) return line;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(line_of("PA18"), "PA18=7 Frack 1..15");
  EXPECT_EQ(line_of("PA07"), "PA07=65535 Broadcast 0..65535");
  // This parameter was not set above, so the expected value is read back from the image, low byte
  // first; the shift binds tighter than the |, so 0x2C and 0x01 give 300. The generated value has
  // to lie in 250..800, or the dump would hold a comment here.
  EXPECT_EQ(line_of("PA31"), "PA31=" +
                                 std::to_string(image[expected::ParamOffset(31)] |
                                                image[expected::ParamOffset(31) + 1] << 8) +
                                 " CCP MinBuff 250..800");
  EXPECT_EQ(line_of("; PA01"),
            "; PA01 left out: the image holds 0, outside the limits of Max-Nodes 1..200; the "
            "patchers keep the image's value");
  EXPECT_EQ(line_of("; PA33"),
            "; PA33 left out: the image holds 2, outside the limits of Kaltstart 0..1; the "
            "patchers keep the image's value");
}

TEST_P(Dumping, NoPasswordCharacterWithoutThePasswordOption) {
  Bytes image = WriteImage(5);
  // Fills all 80 bytes with two characters that the rest of the output must not contain, so a
  // single hit anywhere shows that part of the password got out.
  Put(image, expected::kPwrd, std::string(40, '#') + std::string(40, '~'));
  WriteBytes("IMAGE", image);
  testing_support::ProcessResult without = Dump({"IMAGE"});
  ASSERT_EQ(without.exit_code, 0);
  EXPECT_EQ(without.out.find_first_of("#~"), std::string::npos) << without.out;
  EXPECT_NE(without.out.find("; PWRD left out: the image holds the node's password in the clear; "
                             "parmdump --password writes the PWRD line\r\n"),
            std::string::npos);
  testing_support::ProcessResult with = Dump({"--password", "IMAGE"});
  // The line ends on both sides pin this to a whole line: nothing stands before the keyword or
  // after the eightieth character.
  EXPECT_NE(with.out.find("\r\nPWRD=" + std::string(40, '#') + std::string(40, '~') + "\r\n"),
            std::string::npos);
  // Nor does the summary or a check show it.
  testing_support::ProcessResult summary = Dump({"--summary", "IMAGE"});
  EXPECT_EQ(summary.out.find_first_of("#~"), std::string::npos) << summary.out;
  // One character short of the field's 80. A well-formed PWRD line gives no finding, so it would
  // not put the masking of a quoted line to the test.
  Write("P.TXT", "PWRD=" + std::string(40, '#') + std::string(39, '~') + "\r\n");
  testing_support::ProcessResult check = Dump({"--check", "P.TXT"});
  EXPECT_EQ(check.out.find_first_of("#~"), std::string::npos) << check.out;
}

using Diffing = DumpTest;

TEST_P(Diffing, OneLinePerSettingThatDiffersInTheDumpsOrder) {
  Bytes a = WriteImage(6);
  // Fixed values in the first image make the left side of each expected difference known; the copy
  // taken below starts out equal to it.
  Put(a, expected::kMyid, "QX1NOD");
  Put(a, release().ctxt, "Hello \0"s + Blanks(15));
  PutWord(a, expected::ParamOffset(18), 3);
  a[expected::kSsid] = '`';
  Bytes b = a;
  WriteBytes("A.BIN", a);
  WriteBytes("SAME.BIN", b);
  testing_support::ProcessResult same = Dump({"--diff", "A.BIN", "SAME.BIN"});
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_EQ(same.out, "");
  // Bytes outside the settings are not compared.
  b[100] = static_cast<std::uint8_t>(b[100] + 1);
  WriteBytes("OTHER.BIN", b);
  EXPECT_EQ(Dump({"--diff", "A.BIN", "OTHER.BIN"}).exit_code, 0);

  // The copy still carries the changed byte 100 from above, which must add no line to the
  // differences either.
  Put(b, expected::kMyid, "QX2NOD");
  b[expected::kSsid] = 'f';
  // Flipping one bit makes the byte differ whatever the generator put there. The expected line
  // says just "differs", so no character of either password is shown.
  b[expected::kPwrd + 7] = static_cast<std::uint8_t>(b[expected::kPwrd + 7] ^ 1);
  Put(b, release().ctxt, "Hi \0"s + Blanks(18));
  PutWord(b, expected::ParamOffset(18), 7);
  // Above 32767, so a signed reading would show -25536. The generated value must be a different
  // one for the line to appear.
  PutWord(b, expected::ParamOffset(30), 40000);
  if (release().routes) Put(b, release().ziel, "QX2DST~");
  WriteBytes("B.BIN", b);
  testing_support::ProcessResult diff = Dump({"--diff", "A.BIN", "B.BIN"});
  EXPECT_EQ(diff.exit_code, 1);
  // The order is that of the dump: call sign, SSID, password and texts, then the route where the
  // release has one, then the parameters by number. The blank before the zero byte of the connect
  // text is shown here, though a CTXT line leaves it out.
  std::vector<std::string> want = {"MYID: QX1NOD -> QX2NOD", "SSID: 0 -> 3", "PWRD: differs",
                                   "CTXT: 'Hello ' -> 'Hi '"};
  // QX0ZIL-1 is the route the generated image holds; '~' is 126 and so SSID 15.
  if (release().routes) want.push_back("ZIEL: QX0ZIL-1 -> QX2DST-15");
  unsigned flags = a[expected::ParamOffset(30)] | a[expected::ParamOffset(30) + 1] << 8;
  want.push_back("PA18 Frack: 3 -> 7");
  want.push_back("PA30 Systemflags: " + std::to_string(flags) + " -> 40000");
  EXPECT_EQ(TextLines(diff.out), want);
}

TEST_P(Diffing, SettingsThatLookAlikeShowTheirBytes) {
  Bytes a = WriteImage(7);
  // Both texts end at the zero byte after "Go" and would read alike; they differ in the byte
  // behind it. The field is full: 2 + 1 + 1 + 76 + 1 = 81 bytes.
  Put(a, release().cmdt, "Go" + kZero + "x" + Blanks(76) + kZero);
  Bytes b = a;
  Put(b, release().cmdt, "Go" + kZero + "y" + Blanks(76) + kZero);
  // 200 is no SSID character, so the difference has to name the byte itself.
  b[expected::kSsid] = 200;
  WriteBytes("A.BIN", a);
  WriteBytes("B.BIN", b);
  testing_support::ProcessResult diff = Dump({"--diff", "A.BIN", "B.BIN"});
  EXPECT_EQ(diff.exit_code, 1);
  std::vector<std::string> lines = TextLines(diff.out);
  // An assertion that ends the test, because the lines are indexed next.
  ASSERT_EQ(lines.size(), 2u) << diff.out;
  // The SSID of the first image is whatever was generated, so only the two ends of the line are
  // checked.
  EXPECT_TRUE(lines[0].starts_with("SSID: ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" -> byte 200")) << lines[0];
  // Each "?" is a zero byte: the one that ends the text and the one that closes the field.
  EXPECT_EQ(lines[1],
            "CMDT: bytes \"Go?x" + Blanks(76) + "?\" -> bytes \"Go?y" + Blanks(76) + "?\"");
}

using Checking = DumpTest;

TEST_P(Checking, FindingsOfAPatchControlFile) {
  const std::string release_name = release().routes ? "1.22i" : "1.22e";
  const std::string option = release().routes ? "i" : "e";
  struct Case {
    const char* name;
    std::string content;
    // 65 as soon as one line is refused, 1 when lines are merely ignored, passed over, set again
    // or cut off by a Ctrl-Z, and 0 for a clean file. The note about line feeds alone does not
    // raise it.
    int exit_code;
    // In the order of the output. A finding about the whole file has no line number, so its text
    // starts with the blank that follows "P.TXT:", and it comes last.
    std::vector<std::string> lines;  // the findings, "P.TXT:" left out
  };
  const std::string password(80, 'k');
  // A masked value keeps its length, one star for each character: "abc def" becomes seven stars,
  // blank included.
  const std::string stars(80, '*');
  std::vector<Case> cases = {
      {"a clean file",
       "; node\r\nMYID=QX1NOD\r\nPWRD=" + password + "\r\nPA01=100 nodes\r\n",
       0,
       {}},
      {"every refused line, not only the first",
       "PA34=1\r\nSSID=16\r\nPA09=601\r\nPWRD=abc def\r\nPA01=5\r\n",
       65,
       {"1: refused (exit 52): number after 'PA'is wrong: PA34=1",
        "2: refused (exit 53): something wrong with the value after '=': SSID=16",
        "3: refused (exit 54): value out of range: PA09=601",
        "4: refused (exit 55): in Patch-File: PWRD=*******"}},
      {"a password elsewhere in a refused line is masked",
       "PA01=x PWRD=secret\r\n",
       65,
       {"1: refused (exit 53): something wrong with the value after '=': PA01=x PWRD=******"}},
      {"a password under a mistyped keyword is masked",
       "pwrd=" + password + "\r\nPwrd=" + password + "\r\nPASS=" + password +
           "\r\nPWDR=" + password + "\r\n PWRD=" + password + "\r\npwrd=short\r\n",
       65,
       {"1: passed over as a comment because it begins with a lower-case letter: pwrd=" + stars,
        "2: ignored: it begins with no keyword of release " + release_name + ": Pwrd=" + stars,
        "3: refused (exit 52): number after 'PA'is wrong: PASS=" + stars,
        "4: ignored: it begins with no keyword of release " + release_name + ": PWDR=" + stars,
        "5: passed over as a comment because it begins with a blank:  PWRD=" + stars,
        "6: passed over as a comment because it begins with a lower-case letter: pwrd=*****"}},
      {"a byte-order mark at the start is passed over, and only there",
       "\xEF\xBB\xBFPA34=1\r\nMYID=QX1NOD\r\n\xEF\xBB\xBFPA34=1\r\n",
       65,
       {"1: refused (exit 52): number after 'PA'is wrong: PA34=1"}},
      {"a Ctrl-Z before the last line",
       "MYID=QX1NOD\r\nPA01=5\x1a; the rest\r\nALIA=HILL\r\n \r\n\x1a\r\nPA34=1",
       1,
       {"2: Ctrl-Z: the file ends here; 3 lines after it are not read"}},
      {"a Ctrl-Z at the start of a line",
       "MYID=QX1NOD\r\n\x1a"
       "ALIA=HILL\r\n",
       1,
       {"2: Ctrl-Z: the file ends here; 1 line after it is not read"}},
      {"a Ctrl-Z inside the last line",
       "MYID=QX1\x1aNOD",
       1,
       {"1: Ctrl-Z: the file ends here; 1 line after it is not read"}},
      {"a Ctrl-Z that ends the file, as DOS editors write it",
       "MYID=QX1NOD\r\n\x1a\r\n \t\x1a\x1a",
       0,
       {}},
      {"a keyword mistyped",
       "MYDI=QX1NOD\r\n",
       1,
       {"1: ignored: it begins with no keyword of release " + release_name + ": MYDI=QX1NOD"}},
      {"a setting after a blank",
       " PA01=100\r\n",
       1,
       {"1: passed over as a comment because it begins with a blank:  PA01=100"}},
      {"a setting in lower case",
       "\r\nmyid=QX1NOD\r\n",
       1,
       {"2: passed over as a comment because it begins with a lower-case letter: myid=QX1NOD"}},
      {"a setting given twice",
       "MYID=AAAAAA\r\nPA01=5\r\nMYID=BBBBBB\r\nPA1=3\r\nPA01=6\r\n",
       65,
       {"3: set again, replacing the value of line 1: MYID=BBBBBB",
        "4: refused (exit 52): number after 'PA'is wrong: PA1=3",
        "5: set again, replacing the value of line 2: PA01=6"}},
      {"comments that look like nothing", "; MYID=X\r\n_note\r\n[x]\r\n", 0, {}},
      {"line feeds alone",
       "MYID=QX1NOD\nPA01=5\n",
       0,
       {" its lines end in line feeds alone; the patchers read them as line ends"}},
      {"a line feed after a line feed ends an empty line",
       "MYID=QX1NOD\n\nPA34=1\n",
       65,
       {"3: refused (exit 52): number after 'PA'is wrong: PA34=1",
        " its lines end in line feeds alone; the patchers read them as line ends"}},
      {"each line end ends one line: CR, CR LF, LF",
       "MYID=QX1NOD\r\r\n\nPA34=1\r\n",
       65,
       {"4: refused (exit 52): number after 'PA'is wrong: PA34=1"}},
  };
  // The same keyword is clean for one release and ignored for the other, where the finding names
  // it as a setting the release lacks instead of calling it no keyword.
  if (release().routes) {
    cases.push_back({"ZIEL and DIGI are settings of 1.22i", "ZIEL=QX2DST-3\r\nDIGI=X\r\n", 0, {}});
  } else {
    cases.push_back({"ZIEL is no setting of 1.22e",
                     "ZIEL=QX2DST-3\r\n",
                     1,
                     {"1: ignored: ZIEL is no setting of release 1.22e: ZIEL=QX2DST-3"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("P.TXT", c.content);
    // The release is always given here, because the default would judge the ZIEL line by the wrong
    // set of keywords for 1.22e.
    testing_support::ProcessResult check = Dump({"--check", "--release", option, "P.TXT"});
    EXPECT_EQ(check.exit_code, c.exit_code) << check.out << check.err;
    std::vector<std::string> want;
    for (const std::string& line : c.lines) want.push_back("P.TXT:" + line);
    EXPECT_EQ(TextLines(check.out), want);
  }
}

TEST_P(Checking, ReleaseIDefaultAndWhatThePatcherSaysAgrees) {
  // SSID 16 is one above the highest. Without --release the check refuses the line for both
  // programs, which shows that the default is the release that has ZIEL.
  Write("P.TXT", "ZIEL=QX2DST-16\r\n");
  EXPECT_EQ(Dump({"--check", "P.TXT"}).exit_code, 65);
  // The patcher needs an image to work on; the check above runs without one.
  WriteImage();
  // The release without ZIEL skips the line and ends with 0, while the check for that release
  // still reports it, with exit code 1. For the other release the patcher's 53 corresponds to the
  // check's 65.
  EXPECT_EQ(Run({"P.TXT", "OUT"}).exit_code, release().routes ? 53 : 0);
  EXPECT_EQ(Dump({"--check", "--release", release().routes ? "i" : "e", "P.TXT"}).exit_code,
            release().routes ? 65 : 1);
}

using Refusals = DumpTest;

TEST_P(Refusals, EachWithOneLineAndItsExitCode) {
  Bytes image = WriteImage(8);
  WriteBytes("GOOD.BIN", image);
  Bytes foreign = image;
  // Overwrites 6030 bytes that include the signon. The size stays the same, so the refusal comes
  // from the content.
  std::fill(foreign.begin() + 19000, foreign.begin() + 25030, 'x');
  WriteBytes("FOREIGN.BIN", foreign);
  std::filesystem::create_directory(dir() / "folder");
  Bytes other;
  {
    // An image of the release that is not under test, so that --diff meets two different ones. The
    // generator fills its own buffer type, hence the copy into a vector.
    examples::ImageBytes bytes;
    examples::GenerateImage(release().routes ? profiles::kRelease122e : profiles::kRelease122i, 9,
                            bytes);
    other.assign(bytes.begin(), bytes.end());
  }
  WriteBytes("OTHER.BIN", other);
  // Two spellings of one DOS name, neither of them the one given.
  WriteBytes("twice.bin", image);
  // Needs a file system that tells upper from lower case; on another one this would replace
  // twice.bin, and the name would no longer be ambiguous.
  WriteBytes("TWICE.BIN", image);
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string err_start;  // the first line of standard error begins so
    bool usage = false;     // a usage line follows
  };
  // 64 stands for a wrong command line, and these are the cases with a usage line; 66 for an input
  // that cannot be opened; 65 for one that opens but whose content cannot be used.
  const std::vector<Case> cases = {
      {{}, 64, "parmdump: no image given", true},
      {{"--bogus"}, 64, "parmdump: unknown option", true},
      {{"--diff", "GOOD.BIN"}, 64, "parmdump: --diff takes two images", true},
      {{"--check", "--release", "x", "P.TXT"}, 64, "parmdump: --release takes i or e", true},
      {{"MISSING.BIN"}, 66, "parmdump: cannot open MISSING.BIN: No such file or directory"},
      {{"folder"}, 66, "parmdump: cannot open folder: Is a directory"},
      {{"Twice.bin"},
       66,
       "parmdump: cannot open Twice.bin: several files match: twice.bin, TWICE.BIN"},
      {{"--summary", "FOREIGN.BIN"}, 65, "parmdump: FOREIGN.BIN: no signon of a known release"},
      {{"--check", "MISSING.TXT"}, 66, "parmdump: cannot open MISSING.TXT"},
      {{"--diff", "GOOD.BIN", "OTHER.BIN"}, 65, "parmdump: GOOD.BIN is release "},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& word : c.arguments) shown += word + " ";
    SCOPED_TRACE(shown);
    testing_support::ProcessResult result = Dump(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    // A refusal leaves standard output empty, so a redirected dump never holds an error text.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with(c.err_start)) << result.err;
    // Compared in both directions: a case without the flag fails if a usage line does appear. The
    // line feed in front requires the message to come first, on a line of its own.
    EXPECT_EQ(result.err.find("\nusage: parmdump") != std::string::npos, c.usage) << result.err;
  }
  testing_support::ProcessResult help = Dump({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: parmdump [--password] IMAGE\n")) << help.out;
  EXPECT_NE(help.out.find("bytes outside the settings are not compared"), std::string::npos);
  EXPECT_TRUE(Dump({"--version"}).out.starts_with("parmdump (parmpatch) 3.2.2\nCopyright (C) "));
  // Nothing is ever written: the directory holds what it held.
  EXPECT_EQ(Listing(),
            (std::set<std::string>{"FOREIGN.BIN", "GOOD.BIN", "OTHER.BIN", "TWICE.BIN", "folder",
                                   "twice.bin", std::string(release().image_name)}));
}

// What a process wrote into a temporary file; the file is closed.
std::string Contents(FILE* file) {
  // The child wrote through a descriptor that shares its position with this file, so the position
  // stands at the end of the output and reading has to start with a rewind.
  std::string text;
  char buffer[4096];
  std::size_t count;
  ::rewind(file);
  while ((count = ::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  ::fclose(file);
  // The file is gone by now, so a caller may ask for its contents once and must not close it
  // again.
  return text;
}

// Standard output on a full device: each command that writes ends with 74
// and says why, not with its usual exit code.
TEST_P(Refusals, AFullStandardOutputEndsWith74) {
  Bytes image = WriteImage(13);
  WriteBytes("GOOD.BIN", image);
  Bytes other = image;
  // The images must differ, as --diff writes nothing for equal ones and would never meet the full
  // device. The refused line in P.TXT does the same for --check.
  Put(other, expected::kMyid, "QX9OTH");
  WriteBytes("OTHER.BIN", other);
  Write("P.TXT", "PA34=1\r\n");
  const std::vector<std::vector<std::string>> commands = {
      {"GOOD.BIN"},
      {"--password", "GOOD.BIN"},
      {"--summary", "GOOD.BIN"},
      {"--diff", "GOOD.BIN", "OTHER.BIN"},
      {"--check", "P.TXT"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    SCOPED_TRACE(arguments.front());
    // Opening this device succeeds and each write to it fails with "No space left on device", so
    // the error shows up only when output is written or flushed.
    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    FILE* err = ::tmpfile();
    // Standard error goes to a file of its own, because standard output cannot take the message.
    pid_t pid = testing_support::StartProcess(testing_support::ProgramDump(), arguments, dir(),
                                              full, ::fileno(err));
    ::close(full);
    // 74 has to win over the codes these commands would otherwise end with, such as 1 for the
    // differences and 65 for the refused line. The time limit keeps a hanging program from
    // blocking the test.
    EXPECT_EQ(testing_support::WaitWithin(pid, std::chrono::seconds(20)), 74);
    EXPECT_EQ(Contents(err), "parmdump: cannot write standard output: No space left on device\n");
  }
}

using ThroughLinks = DumpTest;

// The text with each of the names (a name ending in "/" with the digits after
// it) written as NAME.
std::string Named(std::string text, const std::vector<std::string>& names) {
  // The search starts again from the front after each replacement, so no name may occur in "NAME"
  // itself, or the loop would not end.
  for (const std::string& name : names) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
      std::size_t end = at + name.size();
      // The shell picks the number of a process substitution, so it is taken along with the name:
      // "/dev/fd/63:2:" becomes "NAME:2:".
      if (name.ends_with('/')) {
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      }
      text.replace(at, end - at, "NAME");
    }
  }
  return text;
}

// Splits at white space without any quoting, so the file names in the cases must hold no blanks.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// /dev/stdin, /dev/fd/N (a process substitution) and /proc/self/fd/N lead to
// a link of /proc that names a pipe ("pipe:[1234]"), not a path; each is read
// as the file it stands for, once: the same findings, dump, summary and
// differences as for the file by its name (the name shown aside). So is a
// file deleted since it was opened ("/path (deleted)").
TEST_P(ThroughLinks, PipesAndProcessSubstitutionsAreRead) {
  Bytes image = WriteImage(12);
  WriteBytes("IMAGE.BIN", image);
  Bytes other = image;
  Put(other, expected::kMyid, "QX9OTH");
  WriteBytes("OTHER.BIN", other);
  // Findings, and the line feeds alone that only the whole file shows.
  Write("P.TXT", "MYID=QX1NOD\nPA34=1\n");
  struct Case {
    std::string line;     // for bash; $D is parmdump
    std::string by_name;  // the same for the files by their names
  };
  // In the pipelines and && chains parmdump comes last, so the shell's exit code is that of
  // parmdump. In the last case descriptor 3 keeps the file's content reachable after rm has taken
  // its name.
  const Case cases[] = {
      {"cat P.TXT | $D --check /dev/stdin", "--check P.TXT"},
      {"$D --check <(cat P.TXT)", "--check P.TXT"},
      {"cat P.TXT | $D --check /proc/self/fd/0", "--check P.TXT"},
      {"cat IMAGE.BIN | $D --password /dev/stdin", "--password IMAGE.BIN"},
      {"cat IMAGE.BIN | $D --summary /dev/fd/0", "--summary IMAGE.BIN"},
      {"$D --diff <(cat IMAGE.BIN) <(cat OTHER.BIN)", "--diff IMAGE.BIN OTHER.BIN"},
      {"cp P.TXT GONE.TXT && exec 3<GONE.TXT && rm GONE.TXT && $D --check /dev/fd/3",
       "--check P.TXT"},
  };
  const std::string program =
      "D=" + testing_support::ShellQuote(testing_support::ProgramDump().string()) + "; ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Run by bash, not sh: the <( ) form is no part of the POSIX shell.
    testing_support::ProcessResult through =
        testing_support::RunProcess("/bin/bash", {"-c", program + c.line}, dir());
    // The reference is a run on the plain files in the same directory, so the case spells out no
    // output of its own.
    testing_support::ProcessResult named = Dump(Words(c.by_name));
    EXPECT_EQ(through.err, "");
    EXPECT_EQ(through.exit_code, named.exit_code);
    // Two empty outputs would be equal and prove nothing.
    ASSERT_FALSE(named.out.empty());
    EXPECT_EQ(Named(through.out, {"/dev/stdin", "/dev/fd/", "/proc/self/fd/0"}),
              Named(named.out, {"P.TXT", "IMAGE.BIN", "OTHER.BIN"}));
  }
  // A socket cannot be opened by any program: the system says so.
  int ends[2];
  // What is written to one end stays readable at the other after the first is closed. The child
  // therefore has input waiting, and the failure lies in opening the socket through its name.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  std::string content = "MYID=QX1NOD\r\n";
  ASSERT_EQ(::write(ends[0], content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(ends[0]);
  FILE* out = ::tmpfile();
  FILE* err = ::tmpfile();
  // The other end of the pair becomes the child's standard input; the parent closes its own copy
  // once the child has it.
  pid_t pid =
      testing_support::StartProcess(testing_support::ProgramDump(), {"--check", "/dev/stdin"},
                                    dir(), ::fileno(out), ::fileno(err), -1, ends[1]);
  ::close(ends[1]);
  EXPECT_EQ(testing_support::WaitWithin(pid, std::chrono::seconds(20)), 66);
  // Reading the message also closes that file; the one for standard output is not read and is
  // closed by hand.
  EXPECT_EQ(Contents(err), "parmdump: cannot open /dev/stdin: No such device or address\n");
  ::fclose(out);
}

// The suites are aliases of one fixture class, but each name needs its own instantiation, or its
// tests would not run. Each test then runs once for every entry of kPrograms, with release()
// giving the one under test.
INSTANTIATE_TEST_SUITE_P(Programs, Dumping, testing::ValuesIn(process_tests::kPrograms),
                         process_tests::ProgramName);
INSTANTIATE_TEST_SUITE_P(Programs, Diffing, testing::ValuesIn(process_tests::kPrograms),
                         process_tests::ProgramName);
INSTANTIATE_TEST_SUITE_P(Programs, Checking, testing::ValuesIn(process_tests::kPrograms),
                         process_tests::ProgramName);
INSTANTIATE_TEST_SUITE_P(Programs, Refusals, testing::ValuesIn(process_tests::kPrograms),
                         process_tests::ProgramName);
INSTANTIATE_TEST_SUITE_P(Programs, ThroughLinks, testing::ValuesIn(process_tests::kPrograms),
                         process_tests::ProgramName);

}  // namespace
}  // namespace dump_tests
