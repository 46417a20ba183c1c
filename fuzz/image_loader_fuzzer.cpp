// Any file as the firmware image, loaded by the real program from a real file
// and checked for the signon; an empty patch control file is then applied
// and the image saved.
//
// The signon is searched here a second way (over the whole window at once).
// When it is there, the run ends with 0 and OUT.bin is the file's first 32768
// bytes (26 past its end) with only the SSID byte and, in 1.22i, ZIEL and
// DIGI set to their start values; when it is not, the run ends with 65, the
// not-found line is on the screen and nothing is saved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/harness.h"
#include "image/tables.h"
#include "profiles/firmware_profile.h"

namespace {

using fuzzing::Require;

bool SignonInWindow(const std::vector<std::uint8_t>& image) {
  std::string_view signon = profiles::ActiveProfile().signon;
  auto window_begin = image.begin() + static_cast<long>(image::kSignonFirstOffset);
  auto window_end = image.begin() + static_cast<long>(image::kSignonLastOffset + signon.size());
  auto found =
      std::search(window_begin, window_end, signon.begin(), signon.end(),
                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  return found != window_end;
}

void Put(std::vector<std::uint8_t>& image, std::size_t offset, std::string_view text) {
  std::copy(text.begin(), text.end(), image.begin() + static_cast<long>(offset));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::EnterWorkDirectory();
  const profiles::FirmwareProfile& profile = profiles::ActiveProfile();
  const char* image_name = profile.default_image_name.data();
  fuzzing::WriteWholeFile(image_name, data, size);
  fuzzing::WriteWholeFile("P.TXT", "");
  fuzzing::RemoveFile("OUT.bin");

  int exit_code = fuzzing::RunProgram({"P.TXT", "OUT"});

  std::vector<std::uint8_t> expected(image::kImageSize, image::kPastEndByte);
  std::copy(data, data + std::min(size, image::kImageSize), expected.begin());
  std::vector<std::uint8_t> out;
  bool saved = fuzzing::ReadWholeFile("OUT.bin", out);
  std::vector<std::string> screen = fuzzing::Transcript();
  std::string not_found = "Signon '" + std::string(profile.signon) + "' not found !";

  if (!SignonInWindow(expected)) {
    Require(exit_code == 65, "an image without the signon in its window ends with 65");
    Require(screen.back() == not_found, "the not-found line ends the run");
    Require(!saved, "nothing is saved from an image of another release");
    return 0;
  }
  Require(exit_code == 0, "an image with the signon in its window is patched and saved");
  Require(std::find(screen.begin(), screen.end(), not_found) == screen.end(),
          "no not-found line for a good image");
  Require(saved, "the image is saved");
  expected[image::kSsidOffset] = image::SsidCharacter(0);
  if (profile.has_ziel_digi) {
    Put(expected, profile.ziel_offset, image::kZielStart);
    Put(expected, profile.digi_offset, image::kDigiStart);
  }
  Require(out == expected, "the saved image is the loaded one with the start settings applied");
  return 0;
}
