// The program-wide state of one run.
#pragma once

#include <cstddef>

#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/process.h"

namespace driver {

inline constexpr std::size_t kFileNameCapacity = 13;
using FileName = platform::FixedText<kFileNameCapacity>;

// The first and second questions of interactive mode.
enum class FileKind : unsigned char { kPatchControlFile = 1, kOutputFile = 2 };

struct ProgramState {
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

extern ProgramState State;

}  // namespace driver
