#include "patchfile/reader.h"

#include "driver/halt.h"
#include "driver/modes.h"
#include "driver/state.h"
#include "image/tables.h"
#include "patchfile/number_reader.h"
#include "platform/console.h"
#include "profiles/firmware_profile.h"

namespace patchfile {

Line CurrentLine;

namespace {

using driver::Guard;
using driver::Location;
using image::Texts;

constexpr std::size_t kValueColumn = 6;

[[noreturn]] void Faulty(char code, const Line& line) {
  driver::ReportError(code, line.view());
}

// The column before the first blank of the whole line, or the line's length.
std::size_t ValueEnd(const Line& line) {
  std::size_t blank = line.view().find(' ');
  return blank == std::string_view::npos ? line.size() : blank;
}

bool Keyword(const Line& line, std::string_view keyword) {
  return line.view().substr(0, keyword.size()) == keyword && line.size() >= keyword.size();
}

// A valid number from 0 to 15, else error 5.
std::uint8_t ReadSsid(std::string_view text, const Line& line) {
  Number number = ReadNumber(text);
  if (number.status != NumberStatus::kValid || number.value > 15) Faulty(driver::kErrorValue, line);
  return static_cast<std::uint8_t>(number.value);
}

void StoreCall(image::FixedText<image::kCallCapacity>& call, const Line& line) {
  call.Assign(line.Columns(kValueColumn, 11));
  call.PadTo(image::kCallCapacity, ' ');
}

void StorePassword(const Line& line) {
  std::string_view value = line.Columns(kValueColumn, 85);
  if (value.size() < image::kPasswordCapacity || value.find(' ') != std::string_view::npos) {
    Faulty(driver::kErrorPassword, line);
  }
  Texts.pwrd.Assign(value);
}

void StoreConnectText(const Line& line) {
  Texts.ctxt.Assign(line.Columns(kValueColumn, 25));
  Texts.ctxt.Append(' ');
  Texts.ctxt.Append('\0');
  Texts.ctxt.PadTo(image::kConnectTextCapacity, ' ');
}

void StoreQuitText(const Line& line) {
  Texts.qtxt.Assign(line.Columns(kValueColumn, 25));
  Texts.qtxt.Append('\0');
  Texts.qtxt.PadTo(image::kQuitTextCapacity, ' ');
}

void StoreCommandText(const Line& line) {
  Texts.cmdt.Assign(line.Columns(kValueColumn, 85));
  Texts.cmdt.PadTo(80, ' ');
  Texts.cmdt.Append('\0');
  // A backslash stands for a line break in the node's command text.
  for (std::size_t i = 0; i < Texts.cmdt.size(); ++i) {
    if (Texts.cmdt[i] == '\\') Texts.cmdt[i] = '\r';
  }
}

// ZIEL and DIGI: a call sign, optionally "-" and an SSID.
void StoreRouteCall(image::FixedText<image::kRouteCallCapacity>& setting, const Line& line) {
  std::size_t end = ValueEnd(line);
  std::size_t dash = line.view().find('-');  // over the whole line, beyond the first blank too
  std::size_t d = dash == std::string_view::npos ? end + 1 : dash + 1;
  if (d > 12) d = 12;
  std::string_view call = d > kValueColumn ? line.Columns(kValueColumn, d - 1) : std::string_view{};
  std::size_t s = d + 1;
  std::uint8_t ssid = s > end ? 0 : ReadSsid(line.Columns(s, end), line);
  setting.Assign(call);
  setting.PadTo(6, ' ');
  for (std::size_t i = 0; i < 6; ++i) {
    if (setting[i] >= 'a' && setting[i] <= 'z') setting[i] = static_cast<char>(setting[i] - 32);
  }
  setting.Append(static_cast<char>(image::SsidCharacter(ssid)));
}

void StoreParameter(const Line& line) {
  Number number = ReadNumber(line.Columns(3, 4));
  if (number.status != NumberStatus::kValid || number.value < 1 ||
      number.value > image::kParamCount) {
    Faulty(driver::kErrorParamNumber, line);
  }
  image::ParamEntry& entry = image::Param(number.value);
  Number value = ReadNumber(line.Columns(kValueColumn, ValueEnd(line)));
  if (value.status == NumberStatus::kInvalid) Faulty(driver::kErrorValue, line);
  if (value.status == NumberStatus::kOutOfRange || value.value < entry.min ||
      value.value > entry.max) {
    Faulty(driver::kErrorRange, line);
  }
  entry.value = value.value;
}

}  // namespace

bool IsSkipped(const Line& line) {
  if (line.empty()) return true;
  auto first = static_cast<unsigned char>(line[0]);
  return first == ';' || first < '!' || first > 'Z';
}

void ExamineLine(const Line& line) {
  bool routes = profiles::ActiveProfile().has_ziel_digi;
  if (Keyword(line, "MYID")) {
    StoreCall(Texts.myid, line);
  } else if (Keyword(line, "ALIA")) {
    StoreCall(Texts.alia, line);
  } else if (Keyword(line, "SSID")) {
    Texts.ssid = ReadSsid(line.Columns(kValueColumn, ValueEnd(line)), line);
  } else if (Keyword(line, "PWRD")) {
    StorePassword(line);
  } else if (Keyword(line, "CTXT")) {
    StoreConnectText(line);
  } else if (Keyword(line, "QTXT")) {
    StoreQuitText(line);
  } else if (Keyword(line, "CMDT")) {
    StoreCommandText(line);
  } else if (routes && Keyword(line, "ZIEL")) {
    StoreRouteCall(Texts.ziel, line);
  } else if (routes && Keyword(line, "DIGI")) {
    StoreRouteCall(Texts.digi, line);
  } else if (Keyword(line, "PA")) {
    StoreParameter(line);
  }
  // Every other line is ignored without a message.
}

void ReadPatchFile() {
  namespace console = platform::console;
  namespace files = platform::files;
  using driver::State;
  driver::ClearStatusLines();
  Guard(console::Write("reading: "), Location::kReadingLine);
  Guard(console::Write(State.CurrentFileName.view()), Location::kReadingLine);
  Guard(console::EndLine(), Location::kReadingLine);
  for (;;) {
    Guard(files::ReadLine(State.PatchFile, CurrentLine), Location::kLineRead);
    if (!IsSkipped(CurrentLine)) ExamineLine(CurrentLine);
    bool at_end = false;
    Guard(files::AtEndOfFile(State.PatchFile, at_end), Location::kEndOfFileTest);
    if (at_end) break;
  }
  Guard(files::Close(State.PatchFile), Location::kPatchClose);
}

}  // namespace patchfile
