/*
 * Builds the settings a run begins with from the image's bytes; ImageSettings takes the result of
 * StartSettings and puts the image's own SSID, ZIEL and DIGI in place of the defaults.
 */
#include "image/settings.h"

namespace image {
namespace {

template <std::size_t N>
void TakeFromImage(FixedText<N>& text, const FirmwareImage& image, std::uint16_t offset) {
  for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<char>(image[offset + i]);
  // Only the length goes back to 0; ApplySettings writes these characters at full width whatever
  // the length.
  text.Clear();
}

}  // namespace

Settings StartSettings(const FirmwareImage& image, const profiles::FirmwareProfile& profile) {
  Settings settings;
  for (int n = 1; n <= kParamCount; ++n) settings.value(n) = ParamValueIn(image, n);
  TextSettings& texts = settings.texts;
  TakeFromImage(texts.myid, image, profile.placement.myid);
  TakeFromImage(texts.alia, image, profile.placement.alia);
  TakeFromImage(texts.pwrd, image, profile.placement.pwrd);
  texts.ssid = 0;
  texts.ziel.Assign(kZielStart);
  texts.digi.Assign(kDigiStart);
  return settings;
}

Settings ImageSettings(const FirmwareImage& image, const profiles::FirmwareProfile& profile) {
  Settings settings = StartSettings(image, profile);
  TextSettings& texts = settings.texts;
  std::uint8_t ssid = image[profile.placement.ssid];
  texts.ssid = static_cast<std::uint8_t>(IsSsidCharacter(ssid) ? SsidOf(ssid) : 0);
  // With the flag false ApplySettings leaves the SSID byte alone, so a 97, read here as SSID 0,
  // does not become 96.
  texts.ssid_set = false;
  if (profile.has_ziel_digi) {
    TakeFromImage(texts.ziel, image, profile.placement.ziel);
    TakeFromImage(texts.digi, image, profile.placement.digi);
  }
  return settings;
}

}  // namespace image
