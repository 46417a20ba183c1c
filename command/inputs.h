// The inputs named on parmpatch's command line: Linux names, used exactly
// as given, and "-" for standard input (as are a pipe, /dev/stdin and a
// <(...) of the shell).
#pragma once

#include <cstdint>
#include <string_view>

#include "command/run.h"
#include "image/firmware_image.h"
#include "profiles/firmware_profile.h"

namespace command {

inline constexpr std::string_view kStandardInputName = "-";

// Opens the input by the run's rules: 0 or the error number (see
// platform::files::ErrorText).
int OpenInput(const Run& run, std::string_view name, platform::files::InputFile& file);

// How an input is named in messages: "standard input" for "-".
std::string_view ShownName(const Run& run, std::string_view name);

struct LoadedImage {
  image::FirmwareImage image{};
  const profiles::FirmwareProfile* profile = nullptr;  // the release its signon tells
  std::uint64_t file_size = 0;                         // the bytes the file held
};

// The one rule for the size of an image file: a firmware image is exactly
// 32768 bytes. Any other file is read as the patchers read it: padded with
// the byte 26 up to 32768, or its first 32768 bytes.
bool ImageSizeFits(std::uint64_t file_size);

// What is done with an image file of another size.
enum class OtherSize : unsigned char {
  kRefuse,  // say so and end the run with 65
  kNote,    // say so on standard error and read it as the patchers do
  kTake,    // read it as the patchers do, quietly
};

// Reads the image through run.input, once, and tells its release from its
// signon. Says why and ends the run when it cannot: 66 when the file cannot
// be opened or read, 65 when it is no image of a known release (or, as
// other_size asks, not of the size of one).
void LoadImage(Run& run, std::string_view name, LoadedImage& loaded,
               OtherSize other_size = OtherSize::kNote);

// Opens a patch control file through run.input, as OpenInput does: 0 or the
// error number. A regular file that holds a firmware image is told by
// image_release, and is then left closed; standard input, a pipe or a FIFO
// is opened once and not looked into.
int OpenPatchFile(Run& run, std::string_view name, const profiles::FirmwareProfile*& image_release);

}  // namespace command
