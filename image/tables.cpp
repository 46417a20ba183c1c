/*
 * Keeps the parameters, texts and field offsets in shared globals and fills them from the loaded
 * image and the active profile. InitTables reads Image, so the image must be loaded and the
 * profile chosen before it runs; a second call overwrites what was set since.
 */
#include "image/tables.h"

#include "image/firmware_image.h"
#include "profiles/firmware_profile.h"

namespace image {

ParamTable Params;
TextSettings Texts;
FieldPlacement Placement;

namespace {

template <std::size_t N>
void TakeFromImage(FixedText<N>& text, std::uint16_t offset) {
  for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<char>(Image[offset + i]);
  text.Clear();
}

// Low byte first: the bytes 88 and 2 give 88 + 2 * 256 = 600.
std::uint16_t WordAt(std::uint16_t offset) {
  return static_cast<std::uint16_t>(Image[offset] | (Image[offset + 1] << 8));
}

}  // namespace

void InitTables() {
  const profiles::FirmwareProfile& profile = profiles::ActiveProfile();
  for (int n = 1; n <= kParamCount; ++n) {
    const ParamLayout& layout = kParamLayout[n - 1];
    ParamEntry& entry = Param(n);
    entry.name.Assign(layout.name);
    entry.name.PadTo(11, ' ');
    entry.offset = layout.offset;
    entry.min = layout.min;
    entry.max = layout.max;
    // PA33 has only one byte; WordAt would take in the byte at 292 as its high half.
    entry.value = n == kByteParam ? Image[layout.offset] : WordAt(layout.offset);
  }
  TakeFromImage(Texts.myid, kMyidOffset);
  TakeFromImage(Texts.alia, kAliaOffset);
  TakeFromImage(Texts.pwrd, kPwrdOffset);
  Texts.ssid = 0;
  Texts.ctxt.Clear();
  Texts.qtxt.Clear();
  Texts.cmdt.Clear();
  Texts.ziel.Assign(kZielStart);
  Texts.digi.Assign(kDigiStart);
  Placement = FieldPlacement{
      .myid = kMyidOffset,
      .alia = kAliaOffset,
      .ssid = kSsidOffset,
      .pwrd = kPwrdOffset,
      .ctxt = profile.ctxt_offset,
      .qtxt = profile.qtxt_offset,
      .cmdt = profile.cmdt_offset,
      .ziel = profile.has_ziel_digi ? profile.ziel_offset : std::uint16_t{0},
      .digi = profile.has_ziel_digi ? profile.digi_offset : std::uint16_t{0},
  };
}

// The array's operator[] does not check its index, so number must be 1 to 33.
ParamEntry& Param(int number) {
  return Params[static_cast<std::size_t>(number - 1)];
}

}  // namespace image
