#include "image/firmware_image.h"

#include <algorithm>
#include <string_view>

#include "driver/halt.h"
#include "driver/state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "profiles/firmware_profile.h"

namespace image {

FirmwareImage Image;

namespace console = platform::console;
namespace files = platform::files;
using driver::Guard;
using driver::Location;
using driver::State;

bool HasSignon(const FirmwareImage& image) {
  std::string_view signon = profiles::ActiveProfile().signon;
  for (std::size_t start = kSignonFirstOffset; start <= kSignonLastOffset; ++start) {
    if (std::equal(signon.begin(), signon.end(), image.begin() + static_cast<long>(start),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return true;
    }
  }
  return false;
}

void LoadImage() {
  const profiles::FirmwareProfile& profile = profiles::ActiveProfile();
  // The start-up texts are not guarded.
  (void)console::Write("reading: ");
  (void)console::Write(profile.default_image_name);
  (void)console::EndLine();
  if (files::OpenRead(profile.default_image_name, State.PatchFile) != 0) {
    driver::ReportError(driver::kErrorImageFile, profile.default_image_name);
  }
  std::size_t got = 0;
  Guard(files::ReadBytes(State.PatchFile, Image.data(), Image.size(), got), Location::kImageRead);
  std::fill(Image.begin() + static_cast<long>(got), Image.end(), kPastEndByte);
  Guard(files::Close(State.PatchFile), Location::kImageClose);
  if (HasSignon(Image)) return;
  Guard(console::Write("Signon '"), Location::kSignonLine);
  Guard(console::Write(profile.signon), Location::kSignonLine);
  Guard(console::Write("' not found !"), Location::kSignonLine);
  Guard(console::EndLine(), Location::kSignonLine);
  // Not this release: must not read as success.
  platform::EndProgram(driver::kExitDataError);
}

}  // namespace image
