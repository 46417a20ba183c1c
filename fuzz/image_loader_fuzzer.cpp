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
#include "image/settings.h"

namespace {

using fuzzing::Require;

// Where the signon may start, both ends included.
constexpr long kFirstStart = 19001;
constexpr long kLastStart = 25000;

bool SignonInWindow(const std::vector<std::uint8_t>& image) {
  std::string_view signon = fuzzing::ThisRelease().signon;
  auto window_begin = image.begin() + kFirstStart;
  auto window_end = image.begin() + kLastStart + static_cast<long>(signon.size());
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
  const expected::Release& release = fuzzing::ThisRelease();
  const std::string image_name(release.image_name);
  fuzzing::WriteWholeFile(image_name.c_str(), data, size);
  fuzzing::WriteWholeFile("P.TXT", "");
  fuzzing::RemoveFile("OUT.bin");

  int exit_code = fuzzing::RunProgram({"P.TXT", "OUT"});

  // The file's first 32768 bytes; a read past its end gives 26.
  std::vector<std::uint8_t> expected(32768, 26);
  std::copy(data, data + std::min<std::size_t>(size, 32768), expected.begin());
  std::vector<std::uint8_t> out;
  bool saved = fuzzing::ReadWholeFile("OUT.bin", out);
  std::vector<std::string> screen = fuzzing::Transcript();
  std::string not_found = "Signon '" + std::string(release.signon) + "' not found !";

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
  // The start settings: SSID 0 is the SSID character 96; ZIEL and DIGI start
  // as "ZIEL4 `" and "DIGI1 `".
  expected[expected::kSsid] = 96;
  if (release.routes) {
    Put(expected, release.ziel, "ZIEL4 `");
    Put(expected, release.digi, "DIGI1 `");
  }
  Require(out == expected, "the saved image is the loaded one with the start settings applied");
  return 0;
}
