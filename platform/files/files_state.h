// The file layer's state, in one object: the directories that outputs were
// renamed into and that are still to be synced, and the names that matched
// the last ambiguous name (for its message). Only the files layer uses it.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>

#include "platform/io/io.h"
#include "platform/text/fixed_text.h"

namespace platform::files {

// A directory that outputs were renamed into since the last
// SyncDirectories, each once.
struct PendingSync {
  io::Descriptor directory;
  dev_t device = 0;
  ino_t inode = 0;
};
inline constexpr std::size_t kMostPendingSyncs = 128;

struct State {
  std::array<PendingSync, kMostPendingSyncs> pending_syncs;
  std::size_t pending_count = 0;
  FixedText<200> several_match_text;
};

extern State state;

// Reads what an input file has next into its buffer, after the bytes in it,
// and sets physical_end when the file has no more: the system's part of
// reading input files (the rest is the same everywhere). EINTR once an
// ending signal is noted.
struct InputFile;
int ReadMore(InputFile& file);

}  // namespace platform::files
