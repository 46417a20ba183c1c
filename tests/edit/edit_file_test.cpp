// A patch control file saved by the settings screen keeps what the sysop
// wrote: each case is a file, the new values, and the file as it must be
// saved, byte for byte.
#include "command/edit_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/releases.h"

namespace {

using command::edit::EditedPatchFile;
using command::edit::NewValue;
using command::edit::SettingKey;

// The returned pointer refers to the entry inside patchfile::kKeywords, not to a copy, which is
// why the loop takes each keyword by reference. The whole word must match, case included.
const patchfile::Keyword* KeywordNamed(std::string_view word) {
  for (const patchfile::Keyword& keyword : patchfile::kKeywords) {
    if (keyword.word == word) return &keyword;
  }
  // Change stores this null as it is, so a misspelt keyword in a case is not reported at this
  // point.
  return nullptr;
}

// "PA18=5" or "CTXT=Hello": the setting and its new value.
NewValue Change(std::string_view line) {
  // The first four characters are the word and the fifth, the separator, is skipped unread:
  // "PA18=5" gives "PA18" and "5". "CTXT=" would give an empty value; a line shorter than five
  // characters makes substr(5) throw std::out_of_range.
  std::string_view word = line.substr(0, 4);
  NewValue change;
  if (word.starts_with("PA")) {
    // Exactly two digits are expected and not checked: "PA18" gives 1 * 10 + 8 = 18, and a number
    // below 10 needs its leading zero, as in "PA01".
    change.key.parameter = (word[2] - '0') * 10 + (word[3] - '0');
  } else {
    change.key.keyword = KeywordNamed(word);
  }
  // The value stays text and is not converted, so "$F" must reach the saved file as "$F", not as
  // 15.
  change.value = std::string(line.substr(5));
  return change;
}

// The changes are written in the form that Change reads, and their order need not be that of the
// lines in the file.
struct Case {
  const char* what;
  std::string original;
  std::vector<std::string> changes;
  std::string saved;
};

// EXPECT_EQ does not end the test, so the cases after a failed one still run; the trace names the
// one that failed.
void Check(const Case& c, const profiles::FirmwareProfile& profile) {
  SCOPED_TRACE(c.what);
  std::vector<NewValue> values;
  for (const std::string& change : c.changes) values.push_back(Change(change));
  EXPECT_EQ(EditedPatchFile(c.original, values, profile), c.saved);
}

// As long as the 80 characters a password takes, and of another letter than the password it
// replaces, so that an unchanged line cannot pass.
const std::string kPassword(80, 'Q');

TEST(EditedPatchFile, KeepsCommentsOrderBlankLinesAndLineEnds) {
  // Where a comment follows the value, its column matters: QX2 in place of QX1NOD is three
  // characters shorter, so three blanks join the one already there and "; the call" does not move.
  const Case cases[] = {
      {"CR LF: the value in place, the rest as it was",
       "; hill node\r\n\r\nMYID=QX1NOD\r\nPA18=5\r\n;end\r\n",
       {"PA18=7"},
       "; hill node\r\n\r\nMYID=QX1NOD\r\nPA18=7\r\n;end\r\n"},
      {"LF alone", "; a\nPA18=5\n\nPA19=2\n", {"PA19=7", "PA18=$F"}, "; a\nPA18=$F\n\nPA19=7\n"},
      {"CR alone", "PA18=5\rALIA=HILL\r", {"ALIA=VALLEY"}, "PA18=5\rALIA=VALLEY\r"},
      {"mixed line ends each stay",
       "PA18=5\r\nPA19=2\nPA20=3\r",
       {"PA19=4", "PA20=9"},
       "PA18=5\r\nPA19=4\nPA20=9\r"},
      {"a comment after a value that ends at a blank",
       "PA18=5 Frack 1..15\r\nSSID=3 the node's\r\n",
       {"PA18=12", "SSID=15"},
       "PA18=12 Frack 1..15\r\nSSID=15 the node's\r\n"},
      {"a comment beyond a call sign's columns; the call sign blank-filled",
       "MYID=QX1NOD ; the call\r\n",
       {"MYID=QX2"},
       "MYID=QX2    ; the call\r\n"},
      {"a comment beyond a connect text's columns goes above: blanks would be a part of the text",
       "CTXT=Welcome to Hill!!!!! and a note\r\n",
       {"CTXT=Hi"},
       "; and a note\r\nCTXT=Hi\r\n"},
      {"a connect text of its full width keeps its comment",
       "CTXT=Welcome to Hill!!!!! and a note\r\n",
       {"CTXT=Welcome to Vale!!!!!"},
       "CTXT=Welcome to Vale!!!!! and a note\r\n"},
      {"a ZIEL with an SSID keeps its comment",
       "ZIEL=QX2DST-3 the route\r\n",
       {"ZIEL=QX9-1"},
       "ZIEL=QX9-1 the route\r\n"},
      {"a \"-\" in a ZIEL's comment would end its call sign: the comment goes above",
       "ZIEL=QX2DST-3 a-b\r\n",
       {"ZIEL=QX9"},
       "; a-b\r\nZIEL=QX9\r\n"},
      {"a ZIEL as long as its columns keeps its comment",
       "ZIEL=QX2DST-3 the route\r\n",
       {"ZIEL=QX9ABC-1"},
       "ZIEL=QX9ABC-1 the route\r\n"},
      {"the line that wins is the one changed",
       "PA18=5\r\n; again\r\nPA18=6\r\n",
       {"PA18=7"},
       "PA18=5\r\n; again\r\nPA18=7\r\n"},
      {"a separator other than = is kept",
       "PA18:5\r\nMYID QX1NOD\r\n",
       {"PA18=6", "MYID=QX2"},
       "PA18:6\r\nMYID QX2\r\n"},
      {"a lower-case line is a comment and stays",
       "pa18=5\r\n",
       {"PA18=6"},
       "pa18=5\r\nPA18=6\r\n"},
      {"a new setting at the end, with the file's line end",
       "; a\nPA18=5\n",
       {"PA19=3", "CMDT=A\\B"},
       "; a\nPA18=5\nPA19=3\nCMDT=A\\B\n"},
      {"a last line without a line end gets one before the new line",
       "PA18=5\r\nPA19=2",
       {"PA20=4"},
       "PA18=5\r\nPA19=2\r\nPA20=4\r\n"},
      {"a file without a line end gets CR LF",
       "PA18=5",
       {"PA18=6", "PA20=4"},
       "PA18=6\r\nPA20=4\r\n"},
      {"an empty file", "", {"MYID=QX1NOD"}, "MYID=QX1NOD\r\n"},
      {"new lines come before the Ctrl-Z, and what follows it stays",
       "PA18=5\r\n\x1a; not read\r\nPA19=1\r\n",
       {"PA19=3"},
       "PA18=5\r\nPA19=3\r\n\x1a; not read\r\nPA19=1\r\n"},
      {"a byte-order mark stays", "\xEF\xBB\xBFPA18=5\n", {"PA18=6"}, "\xEF\xBB\xBFPA18=6\n"},
      {"a password",
       "PWRD=" + std::string(80, 'A') + "\r\n",
       {"PWRD=" + kPassword},
       "PWRD=" + kPassword + "\r\n"},
      {"no change, no difference", "; x\r\n\r\nPA18=5 c\r\n", {}, "; x\r\n\r\nPA18=5 c\r\n"},
  };
  // These cases need 1.22i because some of them change a ZIEL, which 1.22e does not have.
  for (const Case& c : cases) Check(c, profiles::kRelease122i);
}

TEST(EditedPatchFile, ReadsTheLinesOfTheRelease) {
  // Release 1.22e has no ZIEL: its line is ignored there, and a ZIEL set
  // for 1.22i is a line of its own.
  Check({"a ZIEL line in 1.22e sets nothing", "ZIEL=QX2DST-3\r\n", {}, "ZIEL=QX2DST-3\r\n"},
        profiles::kRelease122e);
  // Neither line counts as PA01, so both stay untouched and the new value is appended as a line of
  // its own.
  Check({"a parameter line with a wrong number sets nothing",
         "PA1=5\r\nPAXX=3\r\n",
         {"PA01=7"},
         "PA1=5\r\nPAXX=3\r\nPA01=7\r\n"},
        profiles::kRelease122e);
  // Only the value is replaced; the file's spelling "PA+1" stays. The change itself must say PA01,
  // since Change would compute ('+' - '0') * 10 + 1 = -49 from "PA+1".
  Check({"PA+1 is PA01", "PA+1=5\r\n", {"PA01=7"}, "PA+1=7\r\n"}, profiles::kRelease122e);
}

}  // namespace
