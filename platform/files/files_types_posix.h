// What the POSIX side of the files keeps beyond the shared contract of
// names.h and files.h: the room of its names, what an output keeps to be
// saved through its directory, and the line end of its text files.
#pragma once

#include <limits.h>
#include <sys/types.h>

#include <string_view>

#include "platform/io/io.h"
#include "platform/text/fixed_text.h"

namespace platform::files {

using Path = FixedText<PATH_MAX>;
using Name = FixedText<NAME_MAX>;

// An output file's part that only this side has (OutputFile, files.h).
struct OutputFileSide {
  io::Descriptor directory;  // the output's directory
  dev_t directory_device = 0;
  ino_t directory_inode = 0;
  bool directory_can_sync = false;
  Name name;             // the output's name in that directory
  Name temporary;        // empty when the output is written in place
  Path given_directory;  // the directory part of the name as given ("out/"), for messages
  bool replaces_existing = false;
  mode_t mode = 0600;  // given to the file at the close
  uid_t owner = 0;
  gid_t group = 0;
  // The file that the output replaces or is written into, when one exists.
  dev_t device = 0;
  ino_t inode = 0;
};

inline constexpr std::string_view kTextLineEnd = "\n";

}  // namespace platform::files
