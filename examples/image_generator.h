// Makes synthetic firmware images: never a real firmware, but shaped like
// one. The release's signon lies inside the signon window, every setting's
// offset holds a plausible value, and the other bytes are varied, with 0, 10,
// 13, 26 and 255 among them. The same seed always gives the same image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "profiles/firmware_profile.h"

namespace examples {

inline constexpr std::size_t kImageBytes = 32768;
inline constexpr std::size_t kDefaultSignonOffset = 21000;
using ImageBytes = std::array<std::uint8_t, kImageBytes>;

// The image's own settings, as a node would have them before patching.
inline constexpr const char* kImageCall = "QX0OLD";
inline constexpr const char* kImageIdent = "OLDNOD";

void GenerateImage(const profiles::FirmwareProfile& profile, std::uint32_t seed, ImageBytes& image,
                   std::size_t signon_offset = kDefaultSignonOffset);

}  // namespace examples
