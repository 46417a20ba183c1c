// What parmpatch check finds and parmpatch apply refuses, run as processes:
// sloppy lines (check names the line and exits 1, apply exits 65 and writes
// nothing, apply --lax writes what the patcher writes), random files as a
// careful sysop writes them (no finding at all), an image's dump (clean when
// its settings are, marked where they are not), and images of another size.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/command/command_fixture.h"

namespace process_tests {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ProcessResult;
using testing_support::SplitLines;

class Findings : public CommandTest {
 protected:
  // A file that sets every setting, so that the patcher's image does not
  // hang on its start values.
  std::string CompleteFile() const {
    std::string text = "MYID=QX1NOD\r\nALIA=HILL\r\nSSID=3\r\nPWRD=" + std::string(80, 'k') +
                       "\r\nCTXT=Welcome\r\nQTXT=73\r\nCMDT=Type ?\r\n";
    if (release().routes) text += "ZIEL=QX2DST-7\r\nDIGI=QX3DIG\r\n";
    for (int n = 1; n <= 33; ++n) {
      char line[32];
      std::snprintf(line, sizeof line, "PA%02d=%u\r\n", n, expected::kParameters[n - 1].min);
      text += line;
    }
    return text;
  }
};

struct Sloppy {
  const char* what;
  std::string content;
  std::vector<std::string> findings;  // check's lines, the file being "b.txt"
  bool routes_only = false;           // a case for 1.22i alone
  bool without_routes_only = false;   // a case for 1.22e alone
};

std::vector<Sloppy> SloppyCases() {
  std::string x49;
  while (x49.size() < 49) x49 += "Welcome to HILL ";
  x49.resize(49);
  std::string y90;  // a text of words, which no mask takes for a password
  while (y90.size() < 90) y90 += "Type ? ";
  y90.resize(90);
  return {
      {"column 5 is a letter",
       "ALIAS=HILL\r\n",
       {"b.txt:1: ALIA: column 5 holds \"S\" where \"=\" belongs; the value is read from column 6 "
        "on: \"=HILL\""}},
      {"column 5 is a colon",
       "PA18:7\r\n",
       {"b.txt:1: PA18 Frack: column 5 holds \":\" where \"=\" belongs; the value is read from "
        "column 6 on: \"7\""}},
      {"a call sign of 7 characters",
       "MYID=QX1HILL\r\n",
       {"b.txt:1: MYID: the call sign \"QX1HILL\" is 7 characters; MYID holds 6, and \"QX1HIL\" "
        "is kept"}},
      {"a CTXT of 49 characters",
       "CTXT=" + x49 + "\r\n",
       {"b.txt:1: CTXT: the text is 49 characters; CTXT holds 20, and \"" + x49.substr(0, 20) +
        "\" is kept"}},
      {"a CMDT of 90 characters",
       "CMDT=" + y90 + "\n",
       {"b.txt:1: CMDT: the text is 90 characters; CMDT holds 80, and \"" + y90.substr(0, 80) +
        "\" is kept"}},
      {"a password of 85 characters, one with a tab",
       "PWRD=" + std::string(85, 'k') + "\r\nPWRD=" + std::string(10, 'k') + "\t" +
           std::string(69, 'k') + "\r\n",
       {"b.txt:1: PWRD: more than 80 characters without a blank; the first 80 are kept",
        "b.txt:2: PWRD: column 16 holds the byte 9, not printable ASCII; the node sends it as it "
        "stands (a UTF-8 letter is two bytes)",
        "b.txt:2: set again, replacing the value of line 1: PWRD=" + std::string(80, '*')}},
      {"a line of 130 characters",
       "PA01=100 " + std::string(121, 'c') + "\r\n",
       {"b.txt:1: a line of 130 characters; only the first 100 are read"}},
      {"a call sign in lower case",
       "MYID=qx1nod\r\n",
       {"b.txt:1: MYID: the call sign \"qx1nod\" holds \"q\", not A-Z or 0-9; the node sends it "
        "as it stands"}},
      {"an ident with a hyphen, a comment inside its columns",
       "ALIA=HI-L\r\nMYID=QX1 ; mine\r\n",
       {"b.txt:1: ALIA: the call sign \"HI-L\" holds \"-\", not A-Z or 0-9; the node sends it as "
        "it stands",
        "b.txt:2: MYID: the call sign \"QX1 ;\" holds \" \", not A-Z or 0-9; the node sends it as "
        "it stands"}},
      {"a UTF-8 umlaut and a tab in texts",
       "CTXT=Gr\xC3\xBC"
       "e\r\nQTXT=a\tb\r\n",
       {"b.txt:1: CTXT: column 8 holds the byte 195 (M-C), not printable ASCII; the node sends it "
        "as it stands (a UTF-8 letter is two bytes)",
        "b.txt:2: QTXT: column 7 holds the byte 9 (^I), not printable ASCII; the node sends it as "
        "it stands (a UTF-8 letter is two bytes)"}},
      {"a keyword in lower case, one indented, one mistyped",
       "myid=QX1NOD\r\n\tPA01=5\r\nMYDI=QX1NOD\r\n",
       {"b.txt:1: passed over as a comment because it begins with a lower-case letter: "
        "myid=QX1NOD",
        "b.txt:2: passed over as a comment because it begins with a blank: ^IPA01=5",
        "b.txt:3: ignored: it begins with no keyword of release 1.22i"
        ": MYDI=QX1NOD",
        "b.txt: no line sets anything"},
       true},
      {"a setting given twice with the same value",
       "PA01=100\r\nPA01=100\r\n",
       {"b.txt:2: set again, replacing the value of line 1: PA01=100"}},
      {"a value out of range, the limits named",
       "PA18=99\r\n",
       {"b.txt:1: PA18 Frack: 99 is outside 1 to 15"}},
      {"an empty file", "", {"b.txt: is empty"}},
      {"a file of comments alone", "; nothing\r\n\r\n", {"b.txt: no line sets anything"}},
      {"a NUL byte",
       std::string("PA01=5\r\n; x\0y\r\n", 15),
       {"b.txt:2: holds a NUL byte, which a text never does: ; x^@y"}},
      {"a Ctrl-Z before the last line",
       "PA01=5\r\n\x1a"
       "ALIA=HILL\r\n",
       {"b.txt:2: Ctrl-Z: the file ends here; 1 line after it is not read"}},
      {"a ZIEL of 7 characters",
       "ZIEL=QX2DSTX\r\n",
       {"b.txt:1: ZIEL: the call sign \"QX2DSTX\" is 7 characters; ZIEL holds 6, and \"QX2DST\" "
        "is kept"},
       true},
      {"a blank in column 5 of ZIEL",
       "ZIEL QX2D-3\r\n",
       {"b.txt:1: ZIEL: a blank in column 5 ends the value before it begins, so \"QX2D\" and "
        "SSID 0 are stored"},
       true},
      {"a comment after ZIEL taken into its call sign",
       "ZIEL=QX2 ab-c\r\n",
       {"b.txt:1: ZIEL: the call sign \"QX2 AB\" holds \" \", not A-Z or 0-9; the node sends it "
        "as it stands"},
       true},
      {"the other release's settings",
       "ZIEL=QX2DST-3\r\nDIGI=QX3DIG\r\n",
       {"b.txt:1: ignored: ZIEL is no setting of release 1.22e: ZIEL=QX2DST-3",
        "b.txt:2: ignored: DIGI is no setting of release 1.22e: DIGI=QX3DIG",
        "b.txt: no line sets anything"},
       false,
       true},
  };
}

TEST_P(Findings, ASloppyLineIsFoundByCheckRefusedByApplyAndTakenByApplyLax) {
  WriteBytes(image_name(), WriteImage(24));
  Write("a.txt", CompleteFile());
  for (const Sloppy& c : SloppyCases()) {
    if ((c.routes_only && !release().routes) || (c.without_routes_only && release().routes)) {
      continue;
    }
    SCOPED_TRACE(c.what);
    Write("b.txt", c.content);
    ProcessResult checked = P({"check", "--release", letter(), "b.txt"});
    bool refused = c.content.starts_with("PA18=99");
    EXPECT_EQ(checked.exit_code, refused ? 65 : 1) << checked.err;
    EXPECT_EQ(SplitLines(checked.out), c.findings);

    // apply says the same words on standard error, and writes nothing.
    std::string want_err;
    for (const std::string& line : c.findings) want_err += "parmpatch: " + line + "\n";
    ProcessResult applied = P({"apply", "-o", "Y", image_name(), "a.txt", "b.txt"});
    EXPECT_EQ(applied.exit_code, 65);
    EXPECT_EQ(applied.err, want_err);
    EXPECT_FALSE(fs::exists(dir() / "Y"));
    ProcessResult dry_run = P({"apply", "--dry-run", image_name(), "a.txt", "b.txt"});
    EXPECT_EQ(dry_run.exit_code, 65);
    EXPECT_EQ(dry_run.err, want_err);
    EXPECT_EQ(dry_run.out, "");

    // --lax reads as the patcher reads: its image, quietly (a refused line
    // is refused by both).
    ProcessResult patcher = Run({"a.txt", "O1", "b.txt", "O2"});
    ProcessResult lax = P({"apply", "--lax", "-o", "Y", image_name(), "a.txt", "b.txt"});
    if (refused) {
      EXPECT_EQ(patcher.exit_code, 54);
      EXPECT_EQ(lax.exit_code, 65);
      EXPECT_EQ(lax.err, want_err);
      continue;
    }
    ASSERT_EQ(patcher.exit_code, 0) << patcher.err;
    ASSERT_EQ(lax.exit_code, 0) << lax.err;
    EXPECT_EQ(lax.err, "");
    EXPECT_EQ(Read("Y"), Read("O2.bin"));
    // -v shows the findings all the same.
    ProcessResult verbose = P({"apply", "--lax", "-v", "-o", "Y", image_name(), "a.txt", "b.txt"});
    EXPECT_EQ(verbose.exit_code, 0);
    EXPECT_TRUE(verbose.err.starts_with(want_err)) << verbose.err;
    fs::remove(dir() / "Y");
  }
}

// Files as a careful sysop writes them: each setting once, in any order,
// values within their limits, comments after values that end at a blank,
// blank separators where the value takes fixed columns, "$" hex, CR LF, LF
// or CR line ends.
class CleanFileMaker {
 public:
  CleanFileMaker(std::mt19937& random, bool routes) : random_(random), routes_(routes) {}

  std::string Make() {
    std::vector<std::string> lines;
    auto maybe = [&](const std::string& line) {
      if (Below(3) != 0) lines.push_back(line);
    };
    maybe("MYID" + Separator() + Call() + CallComment());
    maybe("ALIA" + Separator() + Call() + CallComment());
    maybe("SSID=" + Number(Below(16)) + Comment());
    maybe("parameters and texts of the node");  // a comment without ";"
    maybe("PWRD" + Separator() + Chars(80, kPasswordCharacters) + (Below(2) ? " ; pw" : ""));
    maybe("CTXT" + Separator() + Chars(Below(21), kTextCharacters));
    maybe("QTXT" + Separator() + Chars(Below(21), kTextCharacters));
    maybe("CMDT" + Separator() + Chars(Below(81), kTextCharacters));
    if (routes_) {
      // No "-" in a comment after a call sign: the reader looks for one
      // beyond the value.
      maybe("ZIEL=" + Route() + RouteComment());
      maybe("DIGI=" + Route() + RouteComment());
    }
    for (int n = 1; n <= 33; ++n) {
      const expected::Parameter& parameter = expected::kParameters[n - 1];
      char keyword[8];
      std::snprintf(keyword, sizeof keyword, "PA%02d=", n);
      unsigned span = parameter.max - parameter.min + 1u;
      maybe(keyword + Number(parameter.min + static_cast<unsigned>(random_() % span)) + Comment());
    }
    if (lines.empty()) lines.push_back("PA01=1");
    std::shuffle(lines.begin(), lines.end(), random_);
    for (int i = Below(4); i > 0; --i) {
      lines.insert(lines.begin() + Below(static_cast<int>(lines.size()) + 1),
                   Below(2) ? "" : "; " + Chars(Below(40), kTextCharacters));
    }
    std::string end = std::vector<std::string>{"\r\n", "\n", "\r"}[Below(3)];
    std::string text;
    for (const std::string& line : lines) text += line + end;
    if (Below(2) == 0) text.resize(text.size() - end.size());  // the last line without an end
    return text;
  }

 private:
  static constexpr std::string_view kCallCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr std::string_view kPasswordCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&*+-./:;<=>?@[]^_{|}~";
  static constexpr std::string_view kTextCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !?.,:;-=+*/\\()'\"#$%&@";

  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::string Chars(int n, std::string_view from) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
    return s;
  }
  // "=" or, where the value takes fixed columns, a blank.
  std::string Separator() { return Below(4) == 0 ? " " : "="; }
  std::string Call() { return Chars(1 + Below(6), kCallCharacters); }
  // After a call sign: only beyond its six columns.
  std::string CallComment() { return Below(2) ? "" : "      ; the node"; }
  std::string Comment() { return Below(2) ? "" : " " + Chars(Below(30), kTextCharacters); }
  std::string RouteComment() { return Below(2) ? "" : " " + Chars(Below(30), kCallCharacters); }
  // Decimal, with leading zeros or not, or "$" and hexadecimal digits.
  std::string Number(unsigned value) {
    static constexpr const char* kForms[] = {"$%X", "$%04x", "%u", "%03u"};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, kForms[Below(4)], value);
    return buffer;
  }
  // A call sign in any letter case, the SSID perhaps.
  std::string Route() {
    std::string call =
        Chars(1 + Below(6), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    return Below(2) ? call : call + "-" + Number(Below(16));
  }

  std::mt19937& random_;
  bool routes_;
};

TEST_P(Findings, FilesThatACarefulSysopWritesGetNoFinding) {
  std::mt19937 random(release().routes ? 2424 : 4242);
  WriteBytes(image_name(), WriteImage(25));
  CleanFileMaker maker(random, release().routes);
  std::vector<std::string> names;
  for (int k = 0; k < 200; ++k) {
    names.push_back("clean" + std::to_string(k) + ".txt");
    Write(names.back(), maker.Make());
  }
  // The examples and the README's files are such files too.
  names.push_back(std::string(PARMPATCH_EXAMPLES_DIR) +
                  (release().routes ? "/NODE122I.TXT" : "/NODE122E.TXT"));
  std::vector<std::string> check{"check", "--image", image_name()};
  check.insert(check.end(), names.begin(), names.end());
  ProcessResult checked = P(check);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, "");
  // Each file applied on its own, as a Makefile applies it.
  for (const std::string& name : names) {
    ProcessResult applied = P({"apply", "--dry-run", image_name(), name});
    ASSERT_EQ(applied.exit_code, 0) << name << "\n" << applied.err;
    ASSERT_EQ(applied.err, "") << name;
  }
}

// The dump of an image whose settings are clean checks clean; where a setting
// would be a finding, the dump says so in a comment before its line, in
// check's words.
TEST_P(Findings, ADumpChecksCleanOrMarksTheLineThatWouldBeAFinding) {
  Bytes image = WriteImage(26);
  WriteBytes("X", image);
  testing_support::CommandResult clean =
      Shell("\"$P\" dump --password X | \"$P\" check --image X -");
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "");

  struct Case {
    const char* what;
    std::size_t offset;
    std::string bytes;
    std::string finding;
  };
  const std::vector<Case> cases = {
      {"a call sign in lower case", expected::kMyid, "qx1nod",
       "MYID: the call sign \"qx1nod\" holds \"q\", not A-Z or 0-9; the node sends it as it "
       "stands"},
      {"an ident with a hyphen", expected::kAlia, "HI-L  ",
       "ALIA: the call sign \"HI-L\" holds \"-\", not A-Z or 0-9; the node sends it as it stands"},
      {"a byte above 127 in a text", release().qtxt,
       std::string("\xE4t\0", 3) + std::string(18, ' '),
       "QTXT: column 6 holds the byte 228 (M-d), not printable ASCII; the node sends it as it "
       "stands (a UTF-8 letter is two bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes changed = image;
    std::copy(c.bytes.begin(), c.bytes.end(), changed.begin() + static_cast<long>(c.offset));
    WriteBytes("X", changed);
    std::vector<std::string> dumped = SplitLines(P({"dump", "--password", "X"}).out);
    std::vector<std::string> marks;
    for (std::size_t i = 0; i + 1 < dumped.size(); ++i) {
      if (dumped[i] == "; " + c.finding + "\r") marks.push_back(dumped[i + 1]);
    }
    ASSERT_EQ(marks.size(), 1u) << "one mark, before the line";
    EXPECT_EQ(marks[0].substr(0, 4), c.finding.substr(0, 4));
    testing_support::CommandResult checked =
        Shell("\"$P\" dump --password X | \"$P\" check --image X -");
    EXPECT_EQ(checked.status >> 8, 1);
    std::vector<std::string> found = SplitLines(checked.out);
    ASSERT_EQ(found.size(), 1u) << checked.out;
    EXPECT_TRUE(found[0].starts_with("standard input:")) << found[0];
    EXPECT_TRUE(found[0].ends_with(": " + c.finding)) << found[0];
    // --lax takes it back as it was.
    testing_support::CommandResult lax =
        Shell("\"$P\" dump --password X | \"$P\" apply --lax -o Y X -");
    ASSERT_EQ(lax.status, 0) << lax.out;
    EXPECT_EQ(Read("Y"), changed);
  }
}

// An image file of another size than 32768 bytes: apply refuses it naming
// the size, --lax takes it as the patcher does, show and dump note it.
TEST_P(Findings, AnImageOfAnotherSizeIsRefusedByApplyAndTakenWithLax) {
  Bytes image = WriteImage(27);
  Write("p.txt", CompleteFile());
  struct Case {
    std::size_t size;
    std::string taken;
  };
  for (const Case& c :
       {Case{30000, "padded with the byte 26"}, Case{40000, "its first 32768 bytes"}}) {
    SCOPED_TRACE(c.size);
    Bytes resized = image;
    resized.resize(c.size, 0x55);
    WriteBytes(image_name(), resized);
    const std::string size = std::to_string(c.size) + " bytes, not the 32768 of a firmware image; ";
    ProcessResult applied = P({"apply", "-o", "Y", image_name(), "p.txt"});
    EXPECT_EQ(applied.exit_code, 65);
    EXPECT_EQ(applied.err, "parmpatch: " + image_name() + ": " + size +
                               "--lax reads it as the patchers do, " + c.taken + "\n");
    EXPECT_FALSE(fs::exists(dir() / "Y"));

    ProcessResult lax = P({"apply", "--lax", "-o", "Y", image_name(), "p.txt"});
    ASSERT_EQ(lax.exit_code, 0) << lax.err;
    EXPECT_EQ(lax.err, "");
    ASSERT_EQ(Run({"p.txt", "O"}).exit_code, 0);
    EXPECT_EQ(Read("Y"), Read("O.bin"));
    fs::remove(dir() / "Y");

    for (const char* command : {"show", "dump"}) {
      ProcessResult noted = P({command, image_name()});
      EXPECT_EQ(noted.exit_code, 0) << command;
      EXPECT_EQ(noted.err, "parmpatch: " + image_name() + ": " + size +
                               "read as the patchers read it, " + c.taken + "\n");
    }
  }
}

// The release is the image's, for check as for apply; an image given as a
// patch control file is named as one.
TEST_P(Findings, CheckTakesTheReleaseFromAnImageAndKnowsAnImageGivenAsAPatchFile) {
  WriteBytes("X", WriteImage(28));
  Write("p.txt", "ZIEL=QX2DST-3\r\n");
  ProcessResult checked = P({"check", "--image", "X", "p.txt"});
  if (release().routes) {
    EXPECT_EQ(checked.exit_code, 0) << checked.out;
    EXPECT_EQ(checked.out, "");
  } else {
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_EQ(checked.out,
              "p.txt:1: ignored: ZIEL is no setting of release 1.22e: ZIEL=QX2DST-3\n"
              "p.txt: no line sets anything\n");
  }
  std::string release_name = release().routes ? "1.22i" : "1.22e";
  ProcessResult image = P({"check", "X"});
  EXPECT_EQ(image.exit_code, 1);
  EXPECT_EQ(image.out,
            "X: is a firmware image of release " + release_name + ", not a patch control file\n");
  ProcessResult applied = P({"apply", "-o", "Y", "X", "X"});
  EXPECT_EQ(applied.exit_code, 65);
  EXPECT_EQ(applied.err, "parmpatch: X: is a firmware image of release " + release_name +
                             ", not a patch control file\n");
  EXPECT_FALSE(fs::exists(dir() / "Y"));
  // --lax reads it as lines, as the patchers do: before its Ctrl-Z the image
  // sets nothing.
  ProcessResult lax = P({"apply", "--lax", "-o", "Y", "X", "X"});
  EXPECT_EQ(lax.exit_code, 0) << lax.err;
  EXPECT_EQ(Read("Y"), Read("X"));
}

INSTANTIATE_TEST_SUITE_P(Programs, Findings, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
