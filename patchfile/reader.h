// The patch control file: keyword lines and parameter lines that set what is
// written into the image. The reader stores what the lines set into a
// Settings value and reports a faulty line or a failed read as a value; what
// the user sees of them is the program's business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/failures.h"
#include "image/settings.h"
#include "platform/files/files.h"
#include "platform/text/ascii.h"
#include "platform/text/fixed_text.h"
#include "profiles/firmware_profile.h"

namespace patchfile {

// A line as it is examined: at most 100 characters, exactly as read.
using Line = platform::FixedText<platform::files::kLineCapacity>;

// Columns of a line, counted from 1. The keyword stands in columns 1 to 4,
// column 5 separates (its character is never examined), the value starts in
// column 6.
inline constexpr std::size_t kValueColumn = 6;
inline constexpr std::size_t kCallEndColumn = 11;      // a call sign: 6 characters
inline constexpr std::size_t kTextEndColumn = 25;      // CTXT, QTXT: 20 characters
inline constexpr std::size_t kLongTextEndColumn = 85;  // PWRD, CMDT: 80 characters
// The "-" before the SSID of ZIEL and DIGI counts at most this far.
inline constexpr std::size_t kRouteDashLimitColumn = 12;
// For the values that end at the first blank of the line.
inline constexpr std::size_t kToValueEnd = 0;

enum class Setting : std::uint8_t { kMyid, kAlia, kSsid, kPwrd, kCtxt, kQtxt, kCmdt, kZiel, kDigi };

// How a keyword's value is checked and stored.
enum class ValueForm : std::uint8_t {
  kCall,         // the columns as they stand, blank-filled to 6
  kSsid,         // a number from 0 to 15
  kPassword,     // exactly 80 characters, none of them a blank
  kConnectText,  // the text, a blank, a zero byte, blanks up to 22
  kQuitText,     // the text, a zero byte, blanks up to 21
  kCommandText,  // the text blank-filled to 80, a zero byte; "\" becomes a carriage return
  kRouteCall,    // a call sign in upper case, optionally "-" and an SSID
};

struct Keyword {
  std::string_view word;  // columns 1 to 4, case-sensitive
  Setting setting;
  ValueForm form;
  std::size_t last_column;  // the value is kValueColumn to this, or up to the value end
  bool routes_only;         // only in releases with ZIEL and DIGI
};

// In the order in which a line is compared with them.
inline constexpr std::array<Keyword, 9> kKeywords{{
    {"MYID", Setting::kMyid, ValueForm::kCall, kCallEndColumn, false},
    {"ALIA", Setting::kAlia, ValueForm::kCall, kCallEndColumn, false},
    {"SSID", Setting::kSsid, ValueForm::kSsid, kToValueEnd, false},
    {"PWRD", Setting::kPwrd, ValueForm::kPassword, kLongTextEndColumn, false},
    {"CTXT", Setting::kCtxt, ValueForm::kConnectText, kTextEndColumn, false},
    {"QTXT", Setting::kQtxt, ValueForm::kQuitText, kTextEndColumn, false},
    {"CMDT", Setting::kCmdt, ValueForm::kCommandText, kLongTextEndColumn, false},
    {"ZIEL", Setting::kZiel, ValueForm::kRouteCall, kToValueEnd, true},
    {"DIGI", Setting::kDigi, ValueForm::kRouteCall, kToValueEnd, true},
}};

// The place of a keyword of kKeywords among them, for tables kept per keyword.
constexpr std::size_t KeywordIndex(const Keyword& keyword) {
  return static_cast<std::size_t>(&keyword - kKeywords.data());
}

// Where a text setting lies in the image, and how many bytes it takes there.
constexpr std::uint16_t OffsetOf(Setting setting, const profiles::FieldPlacement& at) {
  switch (setting) {
    case Setting::kMyid:
      return at.myid;
    case Setting::kAlia:
      return at.alia;
    case Setting::kSsid:
      return at.ssid;
    case Setting::kPwrd:
      return at.pwrd;
    case Setting::kCtxt:
      return at.ctxt;
    case Setting::kQtxt:
      return at.qtxt;
    case Setting::kCmdt:
      return at.cmdt;
    case Setting::kZiel:
      return at.ziel;
    case Setting::kDigi:
      return at.digi;
  }
  return 0;
}
constexpr std::size_t WidthOf(ValueForm form) {
  switch (form) {
    case ValueForm::kCall:
      return image::kCallCapacity;
    case ValueForm::kSsid:
      return 1;
    case ValueForm::kPassword:
      return image::kPasswordCapacity;
    case ValueForm::kConnectText:
      return image::kConnectTextCapacity;
    case ValueForm::kQuitText:
      return image::kQuitTextCapacity;
    case ValueForm::kCommandText:
      return image::kCommandTextCapacity;
    case ValueForm::kRouteCall:
      return image::kRouteCallCapacity;
  }
  return 0;
}

// Every line that begins with these two characters is a parameter line.
inline constexpr std::string_view kParamPrefix = "PA";

// The keyword of parameter n (1 to 33) as a line names it: "PA01".
constexpr platform::FixedText<4> ParamKeyword(int number) {
  platform::FixedText<4> keyword(kParamPrefix);
  keyword.Append(static_cast<char>('0' + number / 10));
  keyword.Append(static_cast<char>('0' + number % 10));
  return keyword;
}

// The column before the first blank of the whole line, or the line's length:
// where a value that ends at a blank ends.
std::size_t ValueEnd(const Line& line);
// ZIEL and DIGI: the column of the "-" that ends the call sign, or where it
// would stand.
std::size_t RouteDashColumn(const Line& line);

// True for empty lines and comments: a first character of ";" or outside "!"
// to "Z".
bool IsSkipped(const Line& line);

// True for a line that begins with "PA": every such line is a parameter line.
bool IsParameterLine(const Line& line);

// The keyword of the release that the line begins with, or null.
const Keyword* MatchKeyword(const Line& line, const profiles::FirmwareProfile& profile);

// What examining one line did.
struct LineEffect {
  const Keyword* keyword = nullptr;  // the text setting the line names
  int parameter = 0;                 // or the parameter it names, 1 to 33
  std::optional<image::ErrorCode> fault;
};

// Examines one line that is not skipped and stores what it sets; a faulty
// line changes nothing.
LineEffect ExamineLine(const Line& line, image::Settings& settings,
                       const profiles::FirmwareProfile& profile);

// A line as the user may see it: no password character, also not under a
// mistyped keyword. Everything after a "PWRD" in any letter case and its
// separator is shown as "*", wherever it stands (a PWRD line keeps its first
// five characters, as the error block of error 7 shows); and so is every
// column from 6 on of a line whose value has the shape of a password: a run
// of kPasswordShape or more characters without a blank ("PASS=" or "PWDR="
// and the 80 characters), also one that holds "pwrd" itself.
inline constexpr std::string_view kPasswordKeyword = "PWRD";
inline constexpr std::size_t kPasswordShape = 40;

constexpr bool ReadsPasswordKeyword(std::string_view four) {
  if (four.size() != kPasswordKeyword.size()) return false;
  for (std::size_t i = 0; i < four.size(); ++i) {
    if (platform::UpperCase(four[i]) != kPasswordKeyword[i]) return false;
  }
  return true;
}

template <std::size_t N>
constexpr void MaskPassword(platform::FixedText<N>& text) {
  std::string_view view = text.view();
  std::size_t from = view.size();
  std::size_t keyword_at = view.size();
  for (std::size_t at = 0; at + kPasswordKeyword.size() <= view.size(); ++at) {
    if (ReadsPasswordKeyword(view.substr(at, kPasswordKeyword.size()))) {
      keyword_at = at;
      from = at + kPasswordKeyword.size() + 1;
      break;
    }
  }
  // The shape is looked for in the whole line, whatever it holds: a "pwrd"
  // inside a password does not shorten it. Only a run that begins at the
  // keyword or after it is masked from after the keyword.
  std::size_t run = 0;
  for (std::size_t i = kValueColumn - 1; i < view.size(); ++i) {
    run = view[i] == ' ' ? 0 : run + 1;
    if (run >= kPasswordShape) {
      if (i + 1 - run < keyword_at) from = kValueColumn - 1;
      break;
    }
  }
  for (std::size_t i = from; i < text.size(); ++i) text[i] = '*';
}

struct LineFault {
  image::ErrorCode code;
  Line line;
};

// One line as the walk through a file hands it on.
struct WalkedLine {
  const Line& line;
  unsigned number;  // counted from 1, every line read (skipped ones too)
  bool skipped;     // an empty line or a comment: not examined
  LineEffect effect;
};

enum class AfterLine : unsigned char { kGoOn, kStop };

struct WalkOutcome {
  image::IoResult io_failure;  // a failed read, end-of-file test or close
  bool stopped = false;        // on_line said kStop: nothing after that line was read
};

// Walks an open patch control file to its end, line by line, as the patchers
// read it: each line that is not skipped is examined (what it sets goes into
// settings, a faulty line changes nothing), and each line with its number and
// its effect is handed to on_line, which returns whether to go on. At the end
// the file is closed; after a stop or a failure it is left open for the
// caller to release.
template <typename OnLine>
WalkOutcome WalkPatchFile(platform::files::InputFile& file, image::Settings& settings,
                          const profiles::FirmwareProfile& profile, OnLine&& on_line) {
  namespace files = platform::files;
  using image::Check;
  using image::Location;
  WalkOutcome outcome;
  Line line;
  for (unsigned number = 1;; ++number) {
    if ((outcome.io_failure = Check(files::ReadLine(file, line), Location::kLineRead))) {
      return outcome;
    }
    bool skipped = IsSkipped(line);
    LineEffect effect = skipped ? LineEffect{} : ExamineLine(line, settings, profile);
    if (on_line(WalkedLine{line, number, skipped, effect}) == AfterLine::kStop) {
      outcome.stopped = true;
      return outcome;
    }
    bool at_end = false;
    if ((outcome.io_failure = Check(files::AtEndOfFile(file, at_end), Location::kEndOfFileTest))) {
      return outcome;
    }
    if (at_end) break;
  }
  outcome.io_failure = Check(files::Close(file), Location::kPatchClose);
  return outcome;
}

// Why a faulty line is refused, for a user who reads it beside the file's
// name and the line's number: the setting, the value as written and what the
// setting takes ("PA18 Frack: 99 is outside 1 to 15"). No password character
// is shown, nor any byte that a terminal would act on.
using FaultText = platform::FixedText<256>;
FaultText FaultReason(const Line& line, image::ErrorCode code,
                      const profiles::FirmwareProfile& profile);

struct ReadOutcome {
  std::optional<LineFault> fault;  // the first faulty line; nothing after it was read
  image::IoResult io_failure;      // a failed read, end-of-file test or close
};

// Reads an open patch control file to its end, stores every value it sets and
// closes it. A faulty line or a failed operation ends the reading; the file is
// then left open for the caller to release.
ReadOutcome ReadPatchFile(platform::files::InputFile& file, image::Settings& settings,
                          const profiles::FirmwareProfile& profile);

}  // namespace patchfile
