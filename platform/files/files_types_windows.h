// What the Windows side of the files keeps beyond the shared contract of
// names.h and files.h: the room of its names, what an output keeps, and the
// line end of its text files. The names go to the system as they are typed;
// its file system matches them without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace platform::files {

// A name as typed (UTF-8): room for what Windows takes without the long-path
// prefix.
inline constexpr std::size_t kNameCapacity = 255;
using Path = FixedText<4 * 260>;
using Name = FixedText<kNameCapacity>;

// An output file's part that only this side has (OutputFile, files.h).
struct OutputFileSide {
  Path name;       // the output: its last part as spelled on disk when it exists
  Path temporary;  // beside it; empty when the output is written in place
  // The file that the output replaces, when one exists: its volume's serial
  // number and its index (as FileIdentity, files.h, names them).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

inline constexpr std::string_view kTextLineEnd = "\r\n";

}  // namespace platform::files
