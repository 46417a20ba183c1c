// Writing the settings into the image, and saving it.
#include <cstring>

#include "driver/halt.h"
#include "driver/modes.h"
#include "driver/state.h"
#include "image/firmware_image.h"
#include "image/tables.h"
#include "platform/console.h"
#include "profiles/firmware_profile.h"

namespace image {
namespace {

template <std::size_t N>
void WriteCharacters(const FixedText<N>& text, std::size_t count, std::uint16_t offset) {
  for (std::size_t i = 0; i < count; ++i) Image[offset + i] = static_cast<std::uint8_t>(text[i]);
}

template <std::size_t N>
void WriteFullWidth(const FixedText<N>& text, std::uint16_t offset) {
  WriteCharacters(text, N, offset);
}

// CTXT, QTXT and CMDT reach the image only once a patch control file set them;
// until then the image keeps its own text.
template <std::size_t N>
void WriteIfSet(const FixedText<N>& text, std::uint16_t offset) {
  WriteCharacters(text, text.size(), offset);
}

}  // namespace

void ApplySettings() {
  WriteFullWidth(Texts.myid, Placement.myid);
  Image[Placement.ssid] = SsidCharacter(Texts.ssid);
  WriteFullWidth(Texts.alia, Placement.alia);
  WriteFullWidth(Texts.pwrd, Placement.pwrd);
  WriteIfSet(Texts.ctxt, Placement.ctxt);
  WriteIfSet(Texts.qtxt, Placement.qtxt);
  WriteIfSet(Texts.cmdt, Placement.cmdt);
  if (profiles::ActiveProfile().has_ziel_digi) {
    WriteFullWidth(Texts.ziel, Placement.ziel);
    WriteFullWidth(Texts.digi, Placement.digi);
  }
  for (int n = 1; n < kByteParam; ++n) {
    const ParamEntry& entry = Param(n);
    Image[entry.offset] = static_cast<std::uint8_t>(entry.value & 0xFF);
    Image[entry.offset + 1] = static_cast<std::uint8_t>(entry.value >> 8);
  }
  // Kaltstart is a single byte: the byte after it belongs to the firmware.
  Image[Param(kByteParam).offset] = static_cast<std::uint8_t>(Param(kByteParam).value & 0xFF);
}

void SaveImage() {
  namespace console = platform::console;
  using driver::Guard;
  using driver::Location;
  using driver::State;
  driver::ClearStatusLines();
  Guard(console::Write("saving: "), Location::kSavingLine);
  Guard(console::Write(State.CurrentFileName.view()), Location::kSavingLine);
  Guard(console::EndLine(), Location::kSavingLine);
  Guard(platform::files::Write(State.OutputFile, Image.data(), Image.size()),
        Location::kOutputWrite);
  Guard(platform::files::Close(State.OutputFile), Location::kOutputClose);
}

}  // namespace image
