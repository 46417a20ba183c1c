// Writing the settings into the image.
#include "image/settings.h"

namespace image {
namespace {

template <std::size_t N>
void WriteCharacters(FirmwareImage& image, const FixedText<N>& text, std::size_t count,
                     std::uint16_t offset) {
  for (std::size_t i = 0; i < count; ++i) image[offset + i] = static_cast<std::uint8_t>(text[i]);
}

template <std::size_t N>
void WriteFullWidth(FirmwareImage& image, const FixedText<N>& text, std::uint16_t offset) {
  WriteCharacters(image, text, N, offset);
}

// CTXT, QTXT and CMDT reach the image only once a patch control file set them;
// until then the image keeps its own text.
template <std::size_t N>
void WriteIfSet(FirmwareImage& image, const FixedText<N>& text, std::uint16_t offset) {
  WriteCharacters(image, text, text.size(), offset);
}

}  // namespace

void ApplySettings(const Settings& settings, const profiles::FirmwareProfile& profile,
                   FirmwareImage& image) {
  const TextSettings& texts = settings.texts;
  const profiles::FieldPlacement& at = profile.placement;
  WriteFullWidth(image, texts.myid, at.myid);
  if (texts.ssid_set) image[at.ssid] = SsidCharacter(texts.ssid);
  WriteFullWidth(image, texts.alia, at.alia);
  WriteFullWidth(image, texts.pwrd, at.pwrd);
  WriteIfSet(image, texts.ctxt, at.ctxt);
  WriteIfSet(image, texts.qtxt, at.qtxt);
  WriteIfSet(image, texts.cmdt, at.cmdt);
  if (profile.has_ziel_digi) {
    WriteFullWidth(image, texts.ziel, at.ziel);
    WriteFullWidth(image, texts.digi, at.digi);
  }
  for (int n = 1; n < kByteParam; ++n) {
    std::uint16_t offset = Layout(n).offset;
    image[offset] = static_cast<std::uint8_t>(settings.value(n) & 0xFF);
    image[offset + 1] = static_cast<std::uint8_t>(settings.value(n) >> 8);
  }
  // Kaltstart is a single byte: the byte after it belongs to the firmware.
  image[Layout(kByteParam).offset] = static_cast<std::uint8_t>(settings.value(kByteParam) & 0xFF);
}

}  // namespace image
