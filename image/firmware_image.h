// The firmware image in memory: loaded once, patched by every cycle, saved
// whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/failures.h"
#include "platform/files/files.h"

namespace image {

inline constexpr std::size_t kImageSize = 32768;
// Where a release's signon may start (both ends included).
inline constexpr std::size_t kSignonFirstOffset = 19001;
inline constexpr std::size_t kSignonLastOffset = 25000;
// What a read past the end of a short image file yields.
inline constexpr std::uint8_t kPastEndByte = 26;

using FirmwareImage = std::array<std::uint8_t, kImageSize>;

// Reads the first 32768 bytes of an open file into the image (a shorter file
// leaves the rest 26), then closes the file.
IoResult ReadImage(platform::files::InputFile& file, FirmwareImage& image);
// True when the signon starts at an offset of the window.
bool HasSignon(const FirmwareImage& image, std::string_view signon);
// The first offset of the window at which the signon starts; 0 when none.
std::size_t SignonOffset(const FirmwareImage& image, std::string_view signon);
// Writes the whole image to a freshly created output file and closes it.
IoResult WriteImage(platform::files::OutputFile& file, const FirmwareImage& image);

}  // namespace image
