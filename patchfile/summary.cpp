#include "patchfile/summary.h"

#include <cstdio>

#include "driver/halt.h"
#include "image/tables.h"
#include "platform/console.h"
#include "profiles/firmware_profile.h"

namespace patchfile {
namespace {

namespace console = platform::console;
using image::Texts;

constexpr int kFlagParam = 30;

void Show(std::string_view text) {
  driver::Guard(console::Write(text), driver::Location::kSummaryWrite);
}
void EndLine() {
  driver::Guard(console::EndLine(), driver::Location::kSummaryWrite);
}

void ShowNumber(unsigned value) {
  char digits[8];
  int length = std::snprintf(digits, sizeof digits, "%u", value);
  Show(std::string_view(digits, static_cast<std::size_t>(length)));
}

void ShowHigh(std::string_view text) {
  console::HighIntensity();
  Show(text);
  console::NormalIntensity();
}

// The stored text up to its first zero byte; a text without one (never set)
// shows as empty.
template <std::size_t N>
std::string_view ShownText(const platform::FixedText<N>& text) {
  std::string_view stored = text.view();
  std::size_t zero = stored.find('\0');
  return zero == std::string_view::npos ? std::string_view{} : stored.substr(0, zero);
}

void ShowStars(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Show("*");
}

void ShowIdentity() {
  console::MoveTo(1, 3);
  Show("Ident: ");
  ShowHigh(Texts.alia.view());
  Show("  Call: ");
  ShowHigh(Texts.myid.view());
  Show("  SSID: ");
  console::HighIntensity();
  ShowNumber(Texts.ssid);
  EndLine();
  console::NormalIntensity();
}

void ShowParameters() {
  for (int n = 1; n <= image::kParamCount; ++n) {
    int column = ((n - 1) % 3) * 28 + 1 + (n < 10 ? 1 : 0);
    int line = 5 + (n - 1) / 3;
    console::MoveTo(column, line);
    const image::ParamEntry& entry = image::Param(n);
    ShowNumber(static_cast<unsigned>(n));
    Show("  ");
    Show(entry.name.view());
    Show("  ");
    ShowNumber(entry.value);
  }
}

void ShowPasswordAndFlags() {
  FlagList flags = FlagListOf(image::Param(kFlagParam).value);
  std::size_t split = FlagSplitPoint(flags);
  std::size_t length = Texts.pwrd.size();
  Show("\n\r");
  EndLine();
  Show("Pwd:  ");
  ShowStars(length < 40 ? length : 40);
  Show("   Flags set by Parm30:");
  Show(flags.view().substr(0, split));
  EndLine();
  Show("      ");
  ShowStars(length > 40 ? length - 40 : 0);
  Show("   ");
  Show(flags.view().substr(split));
  EndLine();
}

void ShowTexts(bool blank_line_after) {
  Show("CTXT: '");
  Show(ShownText(Texts.ctxt));
  Show("'     QTXT: '");
  Show(ShownText(Texts.qtxt));
  Show("'");
  if (blank_line_after) Show("\n\r");
  EndLine();
}

void ShowCommandText() {
  Show("CMDT: '");
  std::string_view shown = ShownText(Texts.cmdt);
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  for (char c : shown) {
    if (c == '\r') {
      ShowHigh("\\");
    } else {
      Show(std::string_view(&c, 1));
    }
  }
  Show("'");
  EndLine();
}

void ShowRouteCall(std::string_view label,
                   const image::FixedText<image::kRouteCallCapacity>& value) {
  std::string_view call = value.view().substr(0, value.size() > 0 ? value.size() - 1 : 0);
  while (!call.empty() && call.back() == ' ') call.remove_suffix(1);
  unsigned code = value.size() >= 7 ? static_cast<unsigned char>(value[6]) : 0;
  Show(label);
  Show(call);
  Show("-");
  ShowNumber((code / 2 - 48) & 0xFF);
}

}  // namespace

FlagList FlagListOf(std::uint16_t flags) {
  FlagList list;
  for (unsigned bit = 0; bit < 16; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    char text[4];
    int length = std::snprintf(text, sizeof text, " %u", bit);
    list.Append(std::string_view(text, static_cast<std::size_t>(length)));
  }
  return list;
}

std::size_t FlagSplitPoint(const FlagList& list) {
  if (list.size() <= 10) return list.size();
  std::size_t p = 10;
  while (list[p - 1] != ' ') --p;  // position 1 is always a blank
  return p;
}

void ShowSummary() {
  bool routes = profiles::ActiveProfile().has_ziel_digi;
  ShowIdentity();
  ShowParameters();
  ShowPasswordAndFlags();
  if (!routes) EndLine();
  ShowTexts(!routes);
  ShowCommandText();
  if (routes) {
    ShowRouteCall("ZIEL: ", Texts.ziel);
    ShowRouteCall("   DIGI: ", Texts.digi);
    EndLine();
  }
}

}  // namespace patchfile
