#include "patchfile/reader.h"

#include <cstring>

#include "patchfile/number_reader.h"
#include "platform/text/ascii.h"

namespace patchfile {

// The column before the first blank of the whole line, or the line's length.
std::size_t ValueEnd(const Line& line) {
  // The search counts from 0 and columns from 1, so the index of the blank is already the column
  // before it: in "SSID=7 x" the blank has index 6 and the value ends in column 6. A blank in
  // column 5 gives 4, an end before the value's start.
  std::size_t blank = line.view().find(' ');
  return blank == std::string_view::npos ? line.size() : blank;
}

// ZIEL and DIGI: the column of the "-" that ends the call sign, or where it
// would stand.
std::size_t RouteDashColumn(const Line& line) {
  std::size_t dash = line.view().find('-');  // over the whole line, beyond the first blank too
  // In "ZIEL=NODE1-7" the dash has index 10, column 11; "ZIEL=NODE1" ends in column 10, so its
  // dash would stand in 11 too.
  std::size_t d = dash == std::string_view::npos ? ValueEnd(line) + 1 : dash + 1;
  // The cap holds the call sign to columns 6 to 11. Column 12 then counts as the dash whatever
  // stands there: "ZIEL=ABCDEFG2" gives ABCDEF and SSID 2.
  return d > kRouteDashLimitColumn ? kRouteDashLimitColumn : d;
}

namespace {

using image::ErrorCode;
using image::Settings;

// Each line is compared with every keyword: the first character tells most
// of them apart before the rest is compared.
bool BeginsWith(const Line& line, std::string_view word) {
  if (word.empty()) return true;
  return line.size() >= word.size() && line[0] == word[0] &&
         std::memcmp(line.view().data() + 1, word.data() + 1, word.size() - 1) == 0;
}

std::string_view ValueOf(const Line& line, const Keyword& keyword) {
  std::size_t last = keyword.last_column == kToValueEnd ? ValueEnd(line) : keyword.last_column;
  return line.Columns(kValueColumn, last);
}

// A valid number from 0 to 15.
std::optional<std::uint8_t> ReadSsid(std::string_view text) {
  Number number = ReadNumber(text);
  // A negative number arrives as its two's complement, so -1 is 65535 and fails the upper limit;
  // "$F" gives 15.
  if (number.status != NumberStatus::kValid || number.value > 15) return std::nullopt;
  return static_cast<std::uint8_t>(number.value);
}

image::CallText CallOf(std::string_view value) {
  image::CallText call(value);
  call.PadTo(image::kCallCapacity, ' ');
  return call;
}

// The SSID text of ZIEL and DIGI: after the "-" up to the value end; empty
// (SSID 0) when nothing stands there.
std::string_view RouteSsidText(const Line& line) {
  std::size_t s = RouteDashColumn(line) + 1;
  std::size_t end = ValueEnd(line);
  return s <= end ? line.Columns(s, end) : std::string_view{};
}

// ZIEL and DIGI: a call sign, optionally "-" and an SSID.
std::optional<image::RouteCallText> RouteCallOf(const Line& line) {
  std::size_t d = RouteDashColumn(line);
  std::string_view call = d > kValueColumn ? line.Columns(kValueColumn, d - 1) : std::string_view{};
  std::uint8_t ssid = 0;
  if (std::string_view ssid_text = RouteSsidText(line); !ssid_text.empty()) {
    std::optional<std::uint8_t> read = ReadSsid(ssid_text);
    if (!read) return std::nullopt;
    ssid = *read;
  }
  image::RouteCallText setting(call);
  setting.PadTo(image::kCallCapacity, ' ');
  for (std::size_t i = 0; i < image::kCallCapacity; ++i) {
    setting[i] = platform::UpperCase(setting[i]);
  }
  // The padding to six puts the SSID octet in the seventh byte even after a short call sign; SSID
  // 7 becomes (7 + 48) * 2 = 110.
  setting.Append(static_cast<char>(image::SsidCharacter(ssid)));
  return setting;
}

template <std::size_t N>
void StoreText(platform::FixedText<N>& text, std::string_view value, std::string_view end,
               std::size_t width) {
  // The value ends at column 25 and so has at most 20 characters, which leaves room for the
  // ending: 20 + 2 = 22 for CTXT, 20 + 1 = 21 for QTXT. The fill makes size() the full width, the
  // count that ApplySettings writes, so even an empty value replaces the image's text.
  text.Assign(value);
  text.Append(end);
  text.PadTo(width, ' ');
}

std::optional<ErrorCode> Store(const Keyword& keyword, const Line& line, Settings& settings) {
  image::TextSettings& texts = settings.texts;
  std::string_view value = ValueOf(line, keyword);
  switch (keyword.form) {
    case ValueForm::kCall:
      (keyword.setting == Setting::kMyid ? texts.myid : texts.alia) = CallOf(value);
      return std::nullopt;
    case ValueForm::kSsid: {
      std::optional<std::uint8_t> ssid = ReadSsid(value);
      if (!ssid) return ErrorCode::kValue;
      texts.ssid = *ssid;
      texts.ssid_set = true;
      return std::nullopt;
    }
    case ValueForm::kPassword:
      // Columns 6 to 85 yield at most 80 characters, so only too few needs a test; what follows
      // column 85 is not looked at.
      if (value.size() < image::kPasswordCapacity || value.find(' ') != std::string_view::npos) {
        return ErrorCode::kPassword;
      }
      texts.pwrd.Assign(value);
      return std::nullopt;
    case ValueForm::kConnectText:
      StoreText(texts.ctxt, value, std::string_view(" \0", 2), image::kConnectTextCapacity);
      return std::nullopt;
    case ValueForm::kQuitText:
      StoreText(texts.qtxt, value, std::string_view("\0", 1), image::kQuitTextCapacity);
      return std::nullopt;
    case ValueForm::kCommandText:
      texts.cmdt.Assign(value);
      // Here the blanks go before the zero byte, so it lies at index 80 whatever the text's
      // length.
      texts.cmdt.PadTo(image::kCommandTextCapacity - 1, ' ');
      texts.cmdt.Append('\0');
      // A backslash stands for a line break in the node's command text.
      for (std::size_t i = 0; i < texts.cmdt.size(); ++i) {
        if (texts.cmdt[i] == '\\') texts.cmdt[i] = '\r';
      }
      return std::nullopt;
    case ValueForm::kRouteCall: {
      std::optional<image::RouteCallText> call = RouteCallOf(line);
      if (!call) return ErrorCode::kValue;
      (keyword.setting == Setting::kZiel ? texts.ziel : texts.digi) = *call;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

LineEffect StoreParameter(const Line& line, Settings& settings) {
  LineEffect effect;
  // ReadNumber takes a sign or "$" here too, so "PA$A" names parameter 10.
  Number number = ReadNumber(line.Columns(3, 4));
  if (number.status != NumberStatus::kValid || number.value < 1 ||
      number.value > image::kParamCount) {
    effect.fault = ErrorCode::kParamNumber;
    return effect;
  }
  effect.parameter = number.value;
  const image::ParamLayout& layout = image::Layout(number.value);
  // A negative value is compared as its two's complement: -1 is stored as 65535 for Broadcast but
  // is out of range for Frack, whose maximum is 15.
  Number value = ReadNumber(line.Columns(kValueColumn, ValueEnd(line)));
  if (value.status == NumberStatus::kInvalid) {
    effect.fault = ErrorCode::kValue;
  } else if (value.status == NumberStatus::kOutOfRange || value.value < layout.min ||
             value.value > layout.max) {
    effect.fault = ErrorCode::kRange;
  } else {
    settings.value(number.value) = value.value;
  }
  return effect;
}

// Why a number text is refused where a number from min to max belongs; shown
// is the text as the user may see it.
void AppendNumberReason(FaultText& reason, std::string_view text, std::string_view shown,
                        unsigned min, unsigned max) {
  auto limits = [&] {
    reason.AppendDecimal(min);
    reason.Append(" to ");
    reason.AppendDecimal(max);
  };
  if (text.empty()) {
    reason.Append("no value in column 6; it takes a number from ");
    limits();
  } else if (ReadNumber(text).status == NumberStatus::kInvalid) {
    reason.Append('"');
    reason.AppendVisible(shown);
    reason.Append("\" is no number; it takes a number from ");
    limits();
    reason.Append(", decimal or \"$\" and hexadecimal digits");
  } else {
    reason.AppendVisible(shown);
    reason.Append(" is outside ");
    limits();
  }
}

}  // namespace

bool IsSkipped(const Line& line) {
  if (line.empty()) return true;
  auto first = static_cast<unsigned char>(line[0]);
  // The ";" lies between "!" and "Z" and needs its own test. A lower-case first letter or a
  // leading blank lies outside, so such a line is skipped.
  return first == ';' || first < '!' || first > 'Z';
}

bool IsParameterLine(const Line& line) {
  return BeginsWith(line, kParamPrefix);
}

const Keyword* MatchKeyword(const Line& line, const profiles::FirmwareProfile& profile) {
  for (const Keyword& keyword : kKeywords) {
    if (keyword.routes_only && !profile.has_ziel_digi) continue;
    if (BeginsWith(line, keyword.word)) return &keyword;
  }
  return nullptr;
}

LineEffect ExamineLine(const Line& line, Settings& settings,
                       const profiles::FirmwareProfile& profile) {
  if (const Keyword* keyword = MatchKeyword(line, profile)) {
    LineEffect effect;
    effect.keyword = keyword;
    effect.fault = Store(*keyword, line, settings);
    return effect;
  }
  if (IsParameterLine(line)) return StoreParameter(line, settings);
  // Every other line is ignored without a message.
  return {};
}

ReadOutcome ReadPatchFile(platform::files::InputFile& file, Settings& settings,
                          const profiles::FirmwareProfile& profile) {
  ReadOutcome outcome;
  // The first faulty line ends the reading.
  WalkOutcome walked = WalkPatchFile(file, settings, profile, [&](const WalkedLine& walked) {
    if (!walked.effect.fault) return AfterLine::kGoOn;
    // The fault gets its own copy of the line, as walked.line refers to a buffer that ends with
    // the walk. What earlier lines stored stays in settings.
    outcome.fault = LineFault{*walked.effect.fault, walked.line};
    return AfterLine::kStop;
  });
  outcome.io_failure = walked.io_failure;
  return outcome;
}

FaultText FaultReason(const Line& line, ErrorCode code, const profiles::FirmwareProfile& profile) {
  Line masked = line;
  MaskPassword(masked);
  // The same columns of the masked line.
  auto shown = [&](std::string_view part) {
    auto at = static_cast<std::size_t>(part.data() - line.view().data());
    return part.empty() ? std::string_view{} : masked.view().substr(at, part.size());
  };
  FaultText reason;
  if (const Keyword* keyword = MatchKeyword(line, profile)) {
    reason.Assign(keyword->word);
    reason.Append(": ");
    switch (keyword->form) {
      case ValueForm::kSsid: {
        std::string_view value = ValueOf(line, *keyword);
        AppendNumberReason(reason, value, shown(value), 0, 15);
        break;
      }
      case ValueForm::kRouteCall: {
        std::string_view ssid = RouteSsidText(line);
        reason.Append("the SSID after \"-\": ");
        AppendNumberReason(reason, ssid, shown(ssid), 0, 15);
        break;
      }
      case ValueForm::kPassword: {
        std::string_view value = ValueOf(line, *keyword);
        if (value.size() < image::kPasswordCapacity) {
          reason.AppendDecimal(static_cast<unsigned>(value.size()));
          reason.Append(" characters from column 6; it takes exactly 80, none of them a blank");
        } else {
          reason.Append(
              "a blank among its 80 characters; it takes exactly 80, none of them a blank");
        }
        break;
      }
      default:
        // The other text settings take any value.
        reason.Append(image::Describe(code).message);
        break;
    }
    return reason;
  }
  if (!IsParameterLine(line)) return reason;
  Number number = ReadNumber(line.Columns(3, 4));
  if (code == ErrorCode::kParamNumber || number.status != NumberStatus::kValid ||
      number.value < 1 || number.value > image::kParamCount) {
    reason.AppendVisible(shown(line.Columns(1, 4)));
    reason.Append(": no such parameter; they are PA01 to PA33");
    return reason;
  }
  const image::ParamLayout& layout = image::Layout(number.value);
  reason.Append(ParamKeyword(number.value).view());
  reason.Append(' ');
  reason.Append(layout.name);
  reason.Append(": ");
  std::string_view value = line.Columns(kValueColumn, ValueEnd(line));
  AppendNumberReason(reason, value, shown(value), layout.min, layout.max);
  return reason;
}

}  // namespace patchfile
