// The firmware image in memory: loaded once, patched by every cycle, saved
// whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace image {

inline constexpr std::size_t kImageSize = 32768;
// Where the release's signon may start (both ends included).
inline constexpr std::size_t kSignonFirstOffset = 19001;
inline constexpr std::size_t kSignonLastOffset = 25000;
// What a read past the end of a short image file yields.
inline constexpr std::uint8_t kPastEndByte = 26;

using FirmwareImage = std::array<std::uint8_t, kImageSize>;

extern FirmwareImage Image;

// Reads the profile's default image file from the current directory and
// checks the signon; ends the program when either fails.
void LoadImage();
// True when the signon starts at an offset of the window.
bool HasSignon(const FirmwareImage& image);

// Writes the settings into the image at their offsets; cannot fail.
void ApplySettings();
// Writes the whole image to the open OutputFile and closes it.
void SaveImage();

}  // namespace image
