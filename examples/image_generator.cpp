#include "examples/image_generator.h"

#include <cstring>
#include <string_view>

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

void Put(ImageBytes& image, std::size_t offset, std::string_view text) {
  std::memcpy(image.data() + offset, text.data(), text.size());
}

// A literal with its inner zero bytes, without the terminating one.
template <std::size_t N>
void PutLiteral(ImageBytes& image, std::size_t offset, const char (&text)[N]) {
  Put(image, offset, std::string_view(text, N - 1));
}

void PutWord(ImageBytes& image, std::size_t offset, unsigned value) {
  image[offset] = static_cast<std::uint8_t>(value & 0xFF);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Offsets, limits and a plausible value of each parameter, PA01 to PA33.
struct Plausible {
  std::uint16_t offset;
  std::uint16_t min;
  std::uint16_t max;
};
constexpr Plausible kParams[33] = {
    {159, 1, 200},   {161, 0, 255},   {163, 0, 255}, {165, 0, 255}, {167, 0, 255},
    {169, 0, 255},   {171, 0, 65535}, {173, 0, 255}, {175, 5, 600}, {177, 2, 127},
    {179, 1, 60},    {181, 1, 1000},  {183, 1, 127}, {185, 1, 127}, {187, 30, 65535},
    {189, 5, 255},   {191, 0, 255},   {147, 1, 15},  {149, 1, 7},   {151, 1, 127},
    {153, 0, 600},   {155, 0, 65535}, {157, 0, 2},   {193, 0, 1},   {195, 0, 600},
    {197, 0, 3},     {199, 0, 1},     {201, 0, 1},   {203, 0, 127}, {205, 0, 65535},
    {207, 250, 800}, {209, 0, 255},   {291, 0, 1},
};

}  // namespace

void GenerateImage(const profiles::FirmwareProfile& profile, std::uint32_t seed, ImageBytes& image,
                   std::size_t signon_offset) {
  Random random{seed == 0 ? 0x9E3779B9u : seed};
  for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(random.Next() >> 24);
  // The bytes a careless copy would translate: line ends, end-of-file marks.
  constexpr std::uint8_t kAwkward[] = {0, 10, 13, 26, 255, 13, 10, 26, 0, 255};
  for (std::size_t offset = 512; offset + sizeof kAwkward < kImageBytes; offset += 1021) {
    std::memcpy(image.data() + offset, kAwkward, sizeof kAwkward);
  }
  Put(image, 134, kImageCall);
  image[140] = static_cast<std::uint8_t>(96 + 2 * random.Below(16));
  Put(image, 141, kImageIdent);
  for (int n = 0; n < 33; ++n) {
    const Plausible& p = kParams[n];
    unsigned span = static_cast<unsigned>(p.max - p.min) + 1;
    unsigned value = p.min + random.Below(span > 1000 ? 1000 : span);
    if (n == 32) {
      image[p.offset] = static_cast<std::uint8_t>(value);
    } else {
      PutWord(image, p.offset, value);
    }
  }
  for (std::size_t i = 0; i < 80; ++i)
    image[211 + i] = static_cast<std::uint8_t>('A' + random.Below(26));
  PutLiteral(image, profile.placement.ctxt, "Old connect text \0    ");
  PutLiteral(image, profile.placement.qtxt, "Old quit text\0       ");
  char command[81];
  std::memset(command, ' ', sizeof command);
  std::memcpy(command, "Old command\rtext", 16);
  command[80] = '\0';
  Put(image, profile.placement.cmdt, std::string_view(command, sizeof command));
  if (profile.has_ziel_digi) {
    Put(image, profile.placement.ziel, "QX0ZIL\x62");
    Put(image, profile.placement.digi, "QX0DIG\x64");
  }
  Put(image, signon_offset, profile.signon);
}

}  // namespace examples
