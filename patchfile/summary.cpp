/*
 * Prints a settings record on the text console and turns flag words and stored texts into
 * printable form. ShowSummary hands one Writer to each block in screen order. The identity and
 * parameter blocks place the cursor themselves; later blocks continue from where the previous one
 * left it, so their order matters. The Writer keeps the first error number, which becomes the
 * result.
 */
#include "patchfile/summary.h"

#include <cstdio>

#include "platform/console/console.h"

namespace patchfile {
namespace {

namespace console = platform::console;
using image::TextSettings;

constexpr int kFlagParam = 30;

// The summary's writes; after the first failure nothing more is written.
class Writer {
 public:
  void Show(std::string_view text) {
    if (error_ == 0) error_ = console::Write(text);
  }
  void EndLine() {
    if (error_ == 0) error_ = console::EndLine();
  }
  // The buffer holds seven digits and the terminating zero, and snprintf returns the untruncated
  // length, so numbers passed here must stay within seven digits.
  void ShowNumber(unsigned value) {
    char digits[8];
    int length = std::snprintf(digits, sizeof digits, "%u", value);
    Show(std::string_view(digits, static_cast<std::size_t>(length)));
  }
  void ShowHigh(std::string_view text) {
    High();
    Show(text);
    Normal();
  }
  void ShowStars(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Show("*");
  }
  void High() {
    if (error_ == 0) console::HighIntensity();
  }
  void Normal() {
    if (error_ == 0) console::NormalIntensity();
  }
  void MoveTo(int column, int line) {
    if (error_ == 0) console::MoveTo(column, line);
  }
  image::IoResult Result() const { return image::Check(error_, image::Location::kSummaryWrite); }

 private:
  int error_ = 0;
};

void ShowIdentity(Writer& out, const TextSettings& texts) {
  out.MoveTo(1, 3);
  out.Show("Ident: ");
  out.ShowHigh(texts.alia.view());
  out.Show("  Call: ");
  out.ShowHigh(texts.myid.view());
  out.Show("  SSID: ");
  out.High();
  out.ShowNumber(texts.ssid);
  out.EndLine();
  out.Normal();
}

void ShowParameters(Writer& out, const image::Settings& settings) {
  for (int n = 1; n <= image::kParamCount; ++n) {
    int column = ((n - 1) % 3) * 28 + 1 + (n < 10 ? 1 : 0);
    int line = 5 + (n - 1) / 3;
    out.MoveTo(column, line);
    out.ShowNumber(static_cast<unsigned>(n));
    out.Show("  ");
    out.Show(image::ParamName(n).view());
    out.Show("  ");
    out.ShowNumber(settings.value(n));
  }
}

void ShowPasswordAndFlags(Writer& out, const image::Settings& settings) {
  FlagList flags = FlagListOf(settings.value(kFlagParam));
  std::size_t split = FlagSplitPoint(flags);
  std::size_t length = settings.texts.pwrd.size();
  out.Show("\n\r");
  out.EndLine();
  out.Show("Pwd:  ");
  // Asterisks past the fortieth go to the second line: length 50 gives 40 here and 10 there.
  out.ShowStars(length < 40 ? length : 40);
  out.Show("   Flags set by Parm30:");
  out.Show(flags.view().substr(0, split));
  out.EndLine();
  out.Show("      ");
  out.ShowStars(length > 40 ? length - 40 : 0);
  out.Show("   ");
  out.Show(flags.view().substr(split));
  out.EndLine();
}

void ShowTexts(Writer& out, const TextSettings& texts, bool blank_line_after) {
  out.Show("CTXT: '");
  out.Show(ShownText(texts.ctxt.view()));
  out.Show("'     QTXT: '");
  out.Show(ShownText(texts.qtxt.view()));
  out.Show("'");
  if (blank_line_after) out.Show("\n\r");
  out.EndLine();
}

void ShowCommandText(Writer& out, const TextSettings& texts) {
  out.Show("CMDT: '");
  std::string_view shown = ShownText(texts.cmdt.view());
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  for (char c : shown) {
    // Written as it is, a carriage return would send the cursor back to column 1.
    if (c == '\r') {
      out.ShowHigh("\\");
    } else {
      out.Show(std::string_view(&c, 1));
    }
  }
  out.Show("'");
  out.EndLine();
}

void ShowRouteCall(Writer& out, std::string_view label, const image::RouteCallText& value) {
  // The last byte is left out of the call; the size test keeps size() - 1 from wrapping around on
  // an empty value.
  std::string_view call = value.view().substr(0, value.size() > 0 ? value.size() - 1 : 0);
  while (!call.empty() && call.back() == ' ') call.remove_suffix(1);
  auto code = static_cast<std::uint8_t>(value.size() >= 7 ? value[6] : 0);
  out.Show(label);
  out.Show(call);
  out.Show("-");
  out.ShowNumber(image::SsidOf(code));
}

}  // namespace

// Bits 0 to 9 take two characters and bits 10 to 15 three, so a full word needs 20 + 18 = 38,
// exactly the list's capacity.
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
  // Walks back to just after a blank, so no number is cut in two. With all 16 bits set, index 9
  // holds the 4 and index 8 a blank: the result is 9 and the second line starts with 4.
  std::size_t p = 10;
  while (list[p - 1] != ' ') --p;  // position 1 is always a blank
  return p;
}

// The result points into the stored bytes, which must outlive it.
std::string_view ShownText(std::string_view stored) {
  std::size_t zero = stored.find('\0');
  return zero == std::string_view::npos ? std::string_view{} : stored.substr(0, zero);
}

image::IoResult ShowSummary(const image::Settings& settings,
                            const profiles::FirmwareProfile& profile) {
  const TextSettings& texts = settings.texts;
  bool routes = profile.has_ziel_digi;
  Writer out;
  ShowIdentity(out, texts);
  ShowParameters(out, settings);
  ShowPasswordAndFlags(out, settings);
  if (!routes) out.EndLine();
  ShowTexts(out, texts, !routes);
  ShowCommandText(out, texts);
  if (routes) {
    ShowRouteCall(out, "ZIEL: ", texts.ziel);
    ShowRouteCall(out, "   DIGI: ", texts.digi);
    out.EndLine();
  }
  return out.Result();
}

}  // namespace patchfile
