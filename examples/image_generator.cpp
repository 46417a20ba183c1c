/*
 * Fills a whole image with seeded noise and lays the settings of one release over it. The order in
 * GenerateImage matters: noise first, then the awkward byte runs, then the settings and the signon
 * last, each overwriting what was there. The varied values are drawn from one Random sequence, so
 * an added or removed draw shifts those after it for the same seed.
 */
#include "examples/image_generator.h"

#include <cstring>
#include <string_view>

#include "image/settings.h"
#include "profiles/firmware_profile.h"

namespace examples {
namespace {

// A small deterministic generator (xorshift32), so that images are the same
// on every machine.
struct Random {
  std::uint32_t state;
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  unsigned Below(unsigned limit) { return Next() % limit; }
};

// Checks no bounds: offset plus length must stay within the image.
void Put(ImageBytes& image, std::size_t offset, std::string_view text) {
  std::memcpy(image.data() + offset, text.data(), text.size());
}

// A literal with its inner zero bytes, without the terminating one.
template <std::size_t N>
void PutLiteral(ImageBytes& image, std::size_t offset, const char (&text)[N]) {
  Put(image, offset, std::string_view(text, N - 1));
}

// Low byte first: 300 is stored as 44, 1.
void PutWord(ImageBytes& image, std::size_t offset, unsigned value) {
  image[offset] = static_cast<std::uint8_t>(value & 0xFF);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

void GenerateImage(const profiles::FirmwareProfile& profile, std::uint32_t seed, ImageBytes& image,
                   std::size_t signon_offset) {
  // Xorshift never leaves the state zero, so a seed of 0 is replaced; otherwise all the noise
  // would be zero bytes.
  Random random{seed == 0 ? 0x9E3779B9u : seed};
  for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(random.Next() >> 24);
  // The bytes a careless copy would translate: line ends, end-of-file marks.
  constexpr std::uint8_t kAwkward[] = {0, 10, 13, 26, 255, 13, 10, 26, 0, 255};
  // The step is 3 less than 1024, so the runs shift against 512-byte blocks: the one at 1533
  // crosses the boundary at 1536.
  for (std::size_t offset = 512; offset + sizeof kAwkward < kImageBytes; offset += 1021) {
    std::memcpy(image.data() + offset, kAwkward, sizeof kAwkward);
  }
  Put(image, profiles::kMyidOffset, kImageCall);
  // Gives an even value from 96 to 126.
  image[profiles::kSsidOffset] = static_cast<std::uint8_t>(96 + 2 * random.Below(16));
  Put(image, profiles::kAliaOffset, kImageIdent);
  // A plausible value of each parameter, within its limits.
  for (int number = 1; number <= image::kParamCount; ++number) {
    const image::ParamLayout& p = image::Layout(number);
    unsigned span = static_cast<unsigned>(p.max - p.min) + 1;
    // At most 1000 different values, from the minimum up: limits of 0 and 65535 would give 0 to
    // 999.
    unsigned value = p.min + random.Below(span > 1000 ? 1000 : span);
    if (number == image::kByteParam) {
      image[p.offset] = static_cast<std::uint8_t>(value);
    } else {
      PutWord(image, p.offset, value);
    }
  }
  for (std::size_t i = 0; i < 80; ++i)
    image[profiles::kPwrdOffset + i] = static_cast<std::uint8_t>('A' + random.Below(26));
  PutLiteral(image, profile.placement.ctxt, "Old connect text \0    ");
  PutLiteral(image, profile.placement.qtxt, "Old quit text\0       ");
  char command[81];
  std::memset(command, ' ', sizeof command);
  std::memcpy(command, "Old command\rtext", 16);
  command[80] = '\0';
  // The explicit length takes the zero byte at index 80 along.
  Put(image, profile.placement.cmdt, std::string_view(command, sizeof command));
  if (profile.has_ziel_digi) {
    Put(image, profile.placement.ziel, "QX0ZIL\x62");
    Put(image, profile.placement.digi, "QX0DIG\x64");
  }
  Put(image, signon_offset, profile.signon);
}

}  // namespace examples
