#include "patchfile/reader.h"

#include "patchfile/number_reader.h"
#include "platform/text/ascii.h"

namespace patchfile {
namespace {

using image::ErrorCode;
using image::Settings;

// The column before the first blank of the whole line, or the line's length.
std::size_t ValueEnd(const Line& line) {
  std::size_t blank = line.view().find(' ');
  return blank == std::string_view::npos ? line.size() : blank;
}

bool BeginsWith(const Line& line, std::string_view word) {
  return line.view().substr(0, word.size()) == word && line.size() >= word.size();
}

std::string_view ValueOf(const Line& line, const Keyword& keyword) {
  std::size_t last = keyword.last_column == kToValueEnd ? ValueEnd(line) : keyword.last_column;
  return line.Columns(kValueColumn, last);
}

// A valid number from 0 to 15.
std::optional<std::uint8_t> ReadSsid(std::string_view text) {
  Number number = ReadNumber(text);
  if (number.status != NumberStatus::kValid || number.value > 15) return std::nullopt;
  return static_cast<std::uint8_t>(number.value);
}

image::CallText CallOf(std::string_view value) {
  image::CallText call(value);
  call.PadTo(image::kCallCapacity, ' ');
  return call;
}

// ZIEL and DIGI: a call sign, optionally "-" and an SSID.
std::optional<image::RouteCallText> RouteCallOf(const Line& line) {
  std::size_t end = ValueEnd(line);
  std::size_t dash = line.view().find('-');  // over the whole line, beyond the first blank too
  std::size_t d = dash == std::string_view::npos ? end + 1 : dash + 1;
  if (d > kRouteDashLimitColumn) d = kRouteDashLimitColumn;
  std::string_view call = d > kValueColumn ? line.Columns(kValueColumn, d - 1) : std::string_view{};
  std::size_t s = d + 1;
  std::uint8_t ssid = 0;
  if (s <= end) {
    std::optional<std::uint8_t> read = ReadSsid(line.Columns(s, end));
    if (!read) return std::nullopt;
    ssid = *read;
  }
  image::RouteCallText setting(call);
  setting.PadTo(image::kCallCapacity, ' ');
  for (std::size_t i = 0; i < image::kCallCapacity; ++i) {
    setting[i] = platform::UpperCase(setting[i]);
  }
  setting.Append(static_cast<char>(image::SsidCharacter(ssid)));
  return setting;
}

template <std::size_t N>
void StoreText(platform::FixedText<N>& text, std::string_view value, std::string_view end,
               std::size_t width) {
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
      return std::nullopt;
    }
    case ValueForm::kPassword:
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
  Number number = ReadNumber(line.Columns(3, 4));
  if (number.status != NumberStatus::kValid || number.value < 1 ||
      number.value > image::kParamCount) {
    effect.fault = ErrorCode::kParamNumber;
    return effect;
  }
  effect.parameter = number.value;
  const image::ParamLayout& layout = image::Layout(number.value);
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

}  // namespace

bool IsSkipped(const Line& line) {
  if (line.empty()) return true;
  auto first = static_cast<unsigned char>(line[0]);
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
  namespace files = platform::files;
  using image::Check;
  using image::Location;
  ReadOutcome outcome;
  Line line;
  for (;;) {
    if ((outcome.io_failure = Check(files::ReadLine(file, line), Location::kLineRead))) {
      return outcome;
    }
    if (!IsSkipped(line)) {
      if (std::optional<ErrorCode> fault = ExamineLine(line, settings, profile).fault) {
        outcome.fault = LineFault{*fault, line};
        return outcome;
      }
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

}  // namespace patchfile
