// The file layer's state, in one object: the directories that outputs were
// renamed into and that are still to be synced, and the names that matched
// the last ambiguous name (for its message). Only the files layer uses it.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/files/temporary_name.h"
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

#if !defined(_WIN32)
// What a directory that the DOS-name lookup has read holds: the names in
// upper case, as the bits of a filter (a name sets three). The directory is
// watched from before its reading on, and each name created in it or moved
// into it since, by this run's saves or by any other process, sets its bits
// too; so a name whose bits are not all set has no entry in any letter case.
inline constexpr std::size_t kListingBits = std::size_t{1} << 18;
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  int watch = -1;      // the watch's number, -1 when none
  bool known = false;  // read and watched since: its filter's bits are true
};
using ListingFilter = std::array<std::uint64_t, kListingBits / 64>;
inline constexpr std::size_t kMostListings = 4;
inline constexpr int kNoWatcher = -2;
#endif

struct State {
  std::array<PendingSync, kMostPendingSyncs> pending_syncs;
  std::size_t pending_count = 0;
  FixedText<200> several_match_text;
#if !defined(_WIN32)
  // The watcher of the listings' directories (inotify), opened at the first
  // listing; -1 before, and kNoWatcher when none can be had.
  int watcher = -1;
  std::array<Listing, kMostListings> listings;
  // The filter of each listing (32 KiB), apart from it and not made by the
  // state's construction, so that a run touches its pages only when it reads
  // a directory.
  std::array<ListingFilter, kMostListings> filters;
  std::size_t next_listing = 0;  // the one that a new directory takes next
  uid_t user = 0;                // the effective user, once known
  bool user_known = false;
  // Random bytes for the names of temporary files, drawn from the system a
  // few names at a time; the unused ones are the last random_left.
  std::array<std::uint8_t, 8 * kTemporaryRandomLetters> random{};
  std::size_t random_left = 0;
#endif
};

extern State state;

// Reads what an input file has next into the room at destination (its
// buffer's free part, or the place a caller reads bytes into); got receives
// the count, 0 when the file has no more: the system's part of reading input
// files (the rest is the same everywhere). EINTR once an ending signal is
// noted.
struct InputFile;
int ReadInto(InputFile& file, std::uint8_t* destination, std::size_t room, std::size_t& got);

}  // namespace platform::files
