// The inputs named on parmpatch's command line: Linux names, used exactly
// as given, and "-" for standard input (as are a pipe, /dev/stdin and a
// <(...) of the shell).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command/run.h"
#include "image/firmware_image.h"
#include "profiles/firmware_profile.h"

namespace command {

inline constexpr std::string_view kStandardInputName = "-";

// Opens the input by the run's rules: 0 or the error number (see
// platform::files::ErrorText).
int OpenInput(const Run& run, std::string_view name, platform::files::InputFile& file);

// How an input is named in messages: "standard input" for "-", else as
// QuotedName shows it.
std::string ShownName(const Run& run, std::string_view name);

struct LoadedImage {
  image::FirmwareImage image{};
  const profiles::FirmwareProfile* profile = nullptr;  // the release its signon tells
  platform::files::FileIdentity identity;              // which file it was read from
};

// An input of the run, as the check of an output against the inputs needs it.
struct NamedInput {
  std::string shown;  // as ShownName shows it
  platform::files::FileIdentity identity;
};

// Ends the run (64, naming both) when the output, created in run.output and
// not yet written, is one of the inputs: the image would replace it.
void RefuseAnInputAsOutput(Run& run, std::string_view output, std::span<const NamedInput> inputs);

// Reads the image through run.input, once, and tells its release from its
// signon. Says why and ends the run when it cannot: 66 when the file cannot
// be opened or read, 65 when it is no image of a known release.
void LoadImage(Run& run, std::string_view name, LoadedImage& loaded);

}  // namespace command
