// What the POSIX side of the names adds to names.h: a name found part by
// part on directory descriptors (see names.h for the rules).
#pragma once

#include <limits.h>
#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "platform/files/names.h"
#include "platform/io/io.h"

namespace platform::files {

// A NUL-terminated copy of one name, for the system calls.
struct CName {
  explicit CName(std::string_view text);
  explicit CName(const Name& name) : CName(name.view()) {}
  char chars[NAME_MAX + 1];
};

// first + "/" + second (either may be empty). False when the result does not
// fit.
bool JoinPath(Path& into, std::string_view first, std::string_view second);

struct Found {
  io::Descriptor directory;  // holds the entry
  struct stat directory_info {};
  // directory may be read and synced; else it is opened for lookups only
  // (O_PATH: the user may search it, not read it).
  bool directory_readable = false;
  Name name;            // as spelled on disk, or as given when it does not exist
  bool exists = false;  // "." when the name stands for the directory itself
  struct stat info {};  // the entry itself, when it exists (a link is followed)
  // The name, in a directory others can change, was a symbolic link of another user (the
  // directory's owner: any other user's is refused) and was followed.
  bool through_others_link = false;
  // name is a link of /proc that the system resolves (see above): opened
  // without O_NOFOLLOW.
  bool resolved_by_system = false;

  // The directory that holds the entry, after the links that lead to it.
  bool InDirectoryOthersCanChange() const;
  // The entry belongs to the running user.
  bool BelongsToUser() const;
};

// What the entry is wanted for: a link of /proc is taken differently (see
// above).
enum class Purpose : std::uint8_t { kRead, kCreate };

// Whether someone other than the running user and root may change the
// directory (see above): every output and the case-variant rule ask it.
bool OthersCanChange(const struct stat& directory);

// Finds the entry that a name stands for. A symbolic link as the last part is
// followed too, also one whose target does not exist yet: that target is then
// the entry, not existing. Only the last part may be missing (else ENOENT).
int Find(std::string_view name, Found& found, Purpose purpose, NameRules rules = NameRules::kDos);

// Opens a name of one part, an entry of the current directory of exactly
// that spelling that is no link, for reading (not blocking, no controlling
// terminal) as Find and an open of what it found would, in one open; info
// is what the descriptor holds. False, with nothing open, for every name
// that takes Find's walk: one of several parts, a link, a name not there in
// this spelling, another user's entry in a shared directory (which may not
// hide a variant), an open that fails.
bool OpenInPlace(std::string_view name, NameRules rules, io::Descriptor& opened, struct stat& info);

}  // namespace platform::files
