// The state of one run, owned by the program entry and passed down by
// reference.
#pragma once

#include <cstddef>

#include "image/firmware_image.h"
#include "image/settings.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/text/fixed_text.h"
#include "profiles/firmware_profile.h"

namespace driver {

inline constexpr std::size_t kFileNameCapacity = 13;
using FileName = platform::FixedText<kFileNameCapacity>;

// The first and second questions of interactive mode.
enum class FileKind : unsigned char { kPatchControlFile = 1, kOutputFile = 2 };

struct ProgramState {
  // Made member by member: the input's buffer (64 KiB) is not cleared, so
  // that a run touches only the pages of it that its reads fill.
  ProgramState() {}  // NOLINT: a user-provided constructor keeps the state from being cleared whole
  bool AutoMode = false;
  // Automatic mode: the number of the last argument taken. Wide enough that
  // no argument list makes it wrap.
  std::size_t ArgIndex = 0;
  FileName CurrentFileName;
  // The image file and the patch control files are read through PatchFile.
  platform::files::InputFile PatchFile;
  platform::files::OutputFile OutputFile;
  platform::Arguments Arguments;
};

// Everything a run works on: the release it is built for, the program state,
// the image loaded once, and the settings that every cycle adds to (these two
// live in the run's result, which the program entry owns).
struct Run {
  const profiles::FirmwareProfile& profile;
  ProgramState state;
  image::FirmwareImage& image;
  image::Settings& settings;
};

}  // namespace driver
