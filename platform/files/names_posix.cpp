#include "platform/files/names_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files_state.h"
#include "platform/files/refusals.h"
#include "platform/process/system_calls.h"
#include "platform/text/ascii.h"

namespace platform::files {
namespace {

constexpr int kMostLinks = 40;  // as the kernel allows

// The order ls shows names in: without regard to case first, then a lower
// case letter before its upper case one (node.txt before Node.txt).
bool ListedBefore(const Name& a, const Name& b) {
  std::string_view x = a.view();
  std::string_view y = b.view();
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (UpperCase(x[i]) != UpperCase(y[i])) return UpperCase(x[i]) < UpperCase(y[i]);
  }
  if (x.size() != y.size()) return x.size() < y.size();
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i]) return x[i] > y[i];  // 'n' (110) before 'N' (78)
  }
  return false;
}

}  // namespace

CName::CName(std::string_view text) {
  std::size_t length = text.size() < sizeof chars - 1 ? text.size() : sizeof chars - 1;
  std::memcpy(chars, text.data(), length);
  chars[length] = '\0';
}

namespace {

// The user the process runs as, asked once.
uid_t User() {
  if (!state.user_known) {
    state.user = sys::calls.geteuid();
    state.user_known = true;
  }
  return state.user;
}

}  // namespace

bool OthersCanChange(const struct stat& directory) {
  if ((directory.st_mode & (S_IWGRP | S_IWOTH)) != 0) return true;
  return directory.st_uid != User() && directory.st_uid != 0;
}

namespace {

bool BelongsToUserOrOwnerOf(const struct stat& entry, const struct stat& directory) {
  return entry.st_uid == User() || entry.st_uid == directory.st_uid;
}

// Another user's entry in a directory others can change: one that may have
// been planted there, which no variant hides behind, no link leads through
// and no open in place takes.
bool PlantedByOthers(const struct stat& entry, const struct stat& directory) {
  return OthersCanChange(directory) && !BelongsToUserOrOwnerOf(entry, directory);
}

// The refusal of an ambiguous name: the first names that match, in the order
// ls shows them, for its message.
int SeveralMatch(std::array<Name, 6>& shown, std::size_t listed, std::size_t counted) {
  for (std::size_t i = 1; i < listed; ++i) {  // a handful: insertion sort
    for (std::size_t j = i; j > 0 && ListedBefore(shown[j], shown[j - 1]); --j) {
      Name earlier = shown[j - 1];
      shown[j - 1] = shown[j];
      shown[j] = earlier;
    }
  }
  state.several_match_text.Assign("several files match: ");
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) state.several_match_text.Append(", ");
    state.several_match_text.Append(shown[i].view());
  }
  if (counted > listed) state.several_match_text.Append(", ...");
  return kErrorSeveralMatch;
}

// The directory's entries, to be read with readdir and closed with closedir;
// null when the directory cannot be read.
DIR* OpenEntries(int directory) {
  int descriptor = sys::calls.openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (descriptor < 0) return nullptr;
  DIR* stream = sys::calls.fdopendir(descriptor);
  if (stream == nullptr) sys::calls.close(descriptor);
  return stream;
}

// An entry of the part's name in other letter case that counts (see the
// header). exists stays false when none does.
int FindCaseVariant(int directory, const struct stat& directory_info, std::string_view part,
                    Name& name, struct stat& info, bool& exists) {
  exists = false;
  // An unreadable directory offers no variants.
  DIR* stream = OpenEntries(directory);
  if (stream == nullptr) return 0;
  std::array<Name, 6> shown;  // the first few that count, for the message
  std::size_t counted = 0;
  while (const dirent* entry = sys::calls.readdir(stream)) {
    std::string_view candidate(entry->d_name);
    if (!SameIgnoringCase(candidate, part)) continue;
    struct stat candidate_info;
    if (sys::calls.fstatat(directory, entry->d_name, &candidate_info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (!BelongsToUserOrOwnerOf(candidate_info, directory_info)) continue;
    if (counted == 0) {
      name.Assign(candidate);
      info = candidate_info;
    }
    if (counted < shown.size()) shown[counted] = Name(candidate);
    ++counted;
  }
  sys::calls.closedir(stream);
  if (counted == 1) exists = true;
  if (counted <= 1) return 0;
  return SeveralMatch(shown, std::min(counted, shown.size()), counted);
}

// The directory listings of the DOS-name lookup (Listing, files_state.h).
// Only where every change to a directory passes through this machine's
// kernel, which tells the watcher of it: not on a network file system.
bool ListableHere(int directory) {
  struct statfs file_system {};
  if (sys::calls.fstatfs(directory, &file_system) != 0) return false;
  switch (static_cast<unsigned long>(file_system.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// The three bits of a name in upper case: with 10,000 names in a directory
// about one name in a thousand that is not there finds them all set.
std::array<std::size_t, 3> BitsOf(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : name) {
    hash ^= static_cast<unsigned char>(UpperCase(c));
    hash *= 1099511628211ull;
  }
  std::uint64_t low = hash & 0xFFFFFFFFu;
  std::uint64_t high = (hash >> 32) | 1;
  return {static_cast<std::size_t>(low % kListingBits),
          static_cast<std::size_t>((low + high) % kListingBits),
          static_cast<std::size_t>((low + 2 * high) % kListingBits)};
}

ListingFilter& FilterOf(const Listing& listing) {
  return state.filters[static_cast<std::size_t>(&listing - state.listings.data())];
}

void Note(const Listing& listing, std::string_view name) {
  ListingFilter& filter = FilterOf(listing);
  for (std::size_t bit : BitsOf(name)) filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

bool MayHold(const Listing& listing, std::string_view name) {
  const ListingFilter& filter = FilterOf(listing);
  for (std::size_t bit : BitsOf(name)) {
    if ((filter[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  }
  return true;
}

void Forget(Listing& listing) {
  if (listing.watch >= 0) sys::calls.inotify_rm_watch(state.watcher, listing.watch);
  listing.watch = -1;
  listing.known = false;
}

// Takes in what the watcher has told since: the names created in or moved
// into a listed directory. A listing whose news were lost, or whose
// directory went, is read again when next needed.
void TakeNews() {
  alignas(inotify_event) char news[4096];
  constexpr std::size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
  for (bool drained = false; !drained;) {
    ssize_t got = sys::calls.read(state.watcher, news, sizeof news);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      for (Listing& listing : state.listings) Forget(listing);  // what is lost is unknown
      return;
    }
    // A read gives every event that fits: with room left for the largest,
    // none was waiting beyond these.
    drained = sizeof news - static_cast<std::size_t>(got) >= kLargestEvent;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(news + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        for (Listing& listing : state.listings) Forget(listing);
        continue;
      }
      for (Listing& listing : state.listings) {
        if (listing.watch != event->wd) continue;
        if ((event->mask & IN_IGNORED) != 0) {
          listing.watch = -1;  // the watch is gone already
          listing.known = false;
        } else if (event->len > 0) {
          Note(listing, std::string_view(event->name));
        }
      }
    }
  }
}

// Reads the directory into a listing, watched from before the reading on.
// Null when it cannot be watched or read.
Listing* List(int directory, const struct stat& directory_info) {
  if (state.watcher == -1) {
    state.watcher = sys::calls.inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state.watcher < 0) state.watcher = kNoWatcher;
  }
  if (state.watcher == kNoWatcher || !ListableHere(directory)) return nullptr;
  Listing& listing = state.listings[state.next_listing];
  state.next_listing = (state.next_listing + 1) % state.listings.size();
  Forget(listing);
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", directory);
  listing.watch =
      sys::calls.inotify_add_watch(state.watcher, path, IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
  if (listing.watch < 0) {
    listing.watch = -1;
    return nullptr;
  }
  // One watch for one directory: a listing of it under another number is
  // dropped.
  for (Listing& other : state.listings) {
    if (&other != &listing && other.watch == listing.watch) {
      other.watch = -1;
      other.known = false;
    }
  }
  listing.device = directory_info.st_dev;
  listing.inode = directory_info.st_ino;
  FilterOf(listing).fill(0);
  DIR* stream = OpenEntries(directory);
  if (stream == nullptr) {
    Forget(listing);
    return nullptr;
  }
  errno = 0;
  while (const dirent* entry = sys::calls.readdir(stream)) Note(listing, entry->d_name);
  bool complete = errno == 0;
  sys::calls.closedir(stream);
  if (!complete) {
    Forget(listing);
    return nullptr;
  }
  listing.known = true;
  return &listing;
}

// False only when the directory surely holds no entry of the name in any
// letter case: its listing, read once and kept true since, says so. The
// directory is then not read again for each new name.
bool MayHoldVariant(int directory, const struct stat& directory_info, std::string_view part) {
  if (state.watcher >= 0) TakeNews();
  for (const Listing& listing : state.listings) {
    if (listing.known && listing.device == directory_info.st_dev &&
        listing.inode == directory_info.st_ino) {
      return MayHold(listing, part);
    }
  }
  const Listing* listing = List(directory, directory_info);
  return listing == nullptr || MayHold(*listing, part);
}

}  // namespace

void EndLookups() {
  for (Listing& listing : state.listings) Forget(listing);
}

namespace {

// A link of /proc that is opened by its own name, for the system to resolve:
// always to read; to create, when it stands for a pipe, a socket or another
// object without a path (its target reads "pipe:[1234]").
bool IsResolvedBySystem(int directory, std::string_view target, Purpose purpose) {
  if (purpose == Purpose::kCreate && target.starts_with('/')) return false;
  struct statfs file_system {};
  return sys::calls.fstatfs(directory, &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

// Opens a directory of a walk: readable where the user may read it, so that
// the save of an output in it syncs it through the descriptor of its lookup;
// else for lookups only (O_PATH), which takes a directory the user may only
// search.
int OpenDirectory(int at, const char* name, io::Descriptor& directory, struct stat& info,
                  bool& readable) {
  int descriptor = sys::calls.openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  readable = descriptor >= 0;
  if (!readable) {
    descriptor = sys::calls.openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  }
  if (descriptor < 0) return errno;
  directory.Reset(descriptor);
  return sys::calls.fstat(descriptor, &info) == 0 ? 0 : errno;
}

}  // namespace

std::string_view ErrorText(int error) {
  std::string_view text;
  return OwnRefusalText(error, text) ? text : std::strerror(error);
}

int RuntimeErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return 101;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 152;
    default:
      return error;
  }
}

bool JoinPath(Path& into, std::string_view first, std::string_view second) {
  bool separator =
      !first.empty() && !second.empty() && first.back() != '/' && second.front() != '/';
  if (first.size() + (separator ? 1 : 0) + second.size() >= Path::kCapacity) return false;
  Path joined(first);
  if (separator) joined.Append('/');
  joined.Append(second);
  into = joined;
  return true;
}

bool Found::InDirectoryOthersCanChange() const {
  return OthersCanChange(directory_info);
}

bool Found::BelongsToUser() const {
  return info.st_uid == User();
}

namespace {

// The walk of a name, part by part, from a directory.
struct Walk {
  Path remaining;      // what is left to walk, "/" between the parts
  std::size_t at = 0;  // the start of the next part in remaining
  // The first exact_bytes of remaining come from a link's target: those
  // parts are taken as spelled.
  std::size_t exact_bytes = 0;
  int links = 0;
  bool linux_name = false;  // taken exactly as given: every part as spelled
  io::Descriptor directory;
  struct stat directory_info {};
  bool directory_readable = false;  // not only for lookups (O_PATH)
};

struct Part {
  std::string_view text;
  bool last = false;   // only separators follow
  bool exact = false;  // from a link's target: taken as spelled
};

// Takes the next part of the name; false when only separators are left.
bool TakePart(Walk& walk, Part& part) {
  std::string_view rest = walk.remaining.view().substr(walk.at);
  std::size_t skipped = rest.find_first_not_of('/');
  if (skipped == std::string_view::npos) return false;
  rest.remove_prefix(skipped);
  std::size_t end = rest.find('/');
  part.text = rest.substr(0, end);
  std::string_view after = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  part.last = after.find_first_not_of('/') == std::string_view::npos;
  std::size_t consumed = skipped + part.text.size();
  part.exact = walk.linux_name || walk.exact_bytes > skipped;
  walk.exact_bytes = walk.exact_bytes > consumed ? walk.exact_bytes - consumed : 0;
  walk.at += consumed;
  return true;
}

// Which entry of the walk's directory a part names: the one of exactly that
// spelling, or else one in other letter case that counts (see the header);
// exists stays false when there is none. An ambiguous name is refused.
int LookUp(const Walk& walk, const Part& part, Name& name, struct stat& info, bool& exists) {
  int directory = walk.directory.get();
  const struct stat& directory_info = walk.directory_info;
  name.Assign(part.text);
  exists = sys::calls.fstatat(directory, CName(name).chars, &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (part.exact) return 0;
  if (!exists) {
    if (!MayHoldVariant(directory, directory_info, part.text)) return 0;
    return FindCaseVariant(directory, directory_info, part.text, name, info, exists);
  }
  if (!PlantedByOthers(info, directory_info)) return 0;
  // Another user's entry of exactly this spelling in a directory others can
  // change (typed names are upper-cased: NODE.TXT beside the user's node.txt)
  // does not hide the user's own in other letter case: both match.
  Name variant;
  struct stat variant_info {};
  bool variant_exists = false;
  if (int error = FindCaseVariant(directory, directory_info, part.text, variant, variant_info,
                                  variant_exists);
      error != 0) {
    return error;
  }
  if (!variant_exists) return 0;
  std::array<Name, 6> shown{name, variant};
  return SeveralMatch(shown, 2, 2);
}

// A symbolic link met on the walk: followed unless another user's in a
// directory others can change; its target takes the place of its name in what is left
// to walk. A last part whose target the system resolves itself (see
// IsResolvedBySystem) is the entry, as the system sees it through the link:
// resolved is then true.
int FollowLink(Walk& walk, const Name& name, bool last, Purpose purpose, struct stat& info,
               Found& found, bool& resolved) {
  resolved = false;
  if (PlantedByOthers(info, walk.directory_info)) return kErrorOthersFile;
  if (last && OthersCanChange(walk.directory_info) && info.st_uid != User()) {
    found.through_others_link = true;
  }
  if (++walk.links > kMostLinks) return ELOOP;
  char target[PATH_MAX];
  ssize_t length =
      sys::calls.readlinkat(walk.directory.get(), CName(name).chars, target, sizeof target);
  if (length < 0) return errno;
  if (static_cast<std::size_t>(length) >= sizeof target) return ENAMETOOLONG;
  if (length == 0) return ENOENT;
  std::string_view points_to(target, static_cast<std::size_t>(length));
  if (last && IsResolvedBySystem(walk.directory.get(), points_to, purpose)) {
    if (sys::calls.fstatat(walk.directory.get(), CName(name).chars, &info, 0) != 0) return errno;
    resolved = true;
    return 0;
  }
  // A relative target is relative to the directory that holds the link,
  // which is the current one; an absolute one starts again at the root.
  if (points_to.front() == '/') {
    if (int error = OpenDirectory(AT_FDCWD, "/", walk.directory, walk.directory_info,
                                  walk.directory_readable);
        error != 0) {
      return error;
    }
  }
  Path next;
  if (!JoinPath(next, points_to, walk.remaining.view().substr(walk.at))) return ENAMETOOLONG;
  walk.exact_bytes = points_to.size() + walk.exact_bytes;
  walk.remaining = next;
  walk.at = 0;
  return 0;
}

void FoundTheDirectory(const Walk& walk, Found& found) {
  found.exists = true;
  found.name.Assign(".");
  found.info = walk.directory_info;
}

}  // namespace

bool OpenInPlace(std::string_view name, NameRules rules, io::Descriptor& opened,
                 struct stat& info) {
  if (name.empty() || name.size() > NAME_MAX || name == "." || name == "..") return false;
  if (name.find('/') != std::string_view::npos) return false;
  if (rules == NameRules::kDos && name.find('\\') != std::string_view::npos) return false;
  int descriptor = sys::calls.openat(AT_FDCWD, CName(name).chars,
                                     O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (descriptor < 0) return false;
  io::Descriptor file(descriptor);
  if (sys::calls.fstat(descriptor, &info) != 0) return false;
  if (rules == NameRules::kDos && info.st_uid != User()) {
    struct stat directory_info {};
    if (sys::calls.fstatat(AT_FDCWD, ".", &directory_info, 0) != 0) return false;
    if (PlantedByOthers(info, directory_info)) return false;
  }
  opened = std::move(file);
  return true;
}

int Find(std::string_view name_given, Found& found, Purpose purpose, NameRules rules) {
  found = Found{};
  if (name_given.empty()) return ENOENT;
  if (name_given.size() >= Path::kCapacity) return ENAMETOOLONG;
  Walk walk;
  walk.linux_name = rules == NameRules::kLinux;
  for (char c : name_given) walk.remaining.Append(c == '\\' && !walk.linux_name ? '/' : c);
  if (int error = OpenDirectory(AT_FDCWD, walk.remaining[0] == '/' ? "/" : ".", walk.directory,
                                walk.directory_info, walk.directory_readable);
      error != 0) {
    return error;
  }
  for (;;) {
    Part part;
    if (!TakePart(walk, part)) {
      // The name ends at a directory ("\", "sub\"): the entry is the
      // directory itself.
      FoundTheDirectory(walk, found);
      break;
    }
    if (part.text.size() > NAME_MAX) return ENAMETOOLONG;
    if (part.text == "." || part.text == "..") {
      if (part.text == "..") {
        if (int error = OpenDirectory(walk.directory.get(), "..", walk.directory,
                                      walk.directory_info, walk.directory_readable);
            error != 0) {
          return error;
        }
      }
      if (!part.last) continue;
      FoundTheDirectory(walk, found);
      break;
    }
    Name name;
    struct stat info {};
    bool exists = false;
    if (int error = LookUp(walk, part, name, info, exists); error != 0) return error;
    if (!exists) {
      if (!part.last) return ENOENT;
      found.name = name;
      break;
    }
    if (S_ISLNK(info.st_mode)) {
      bool resolved = false;
      if (int error = FollowLink(walk, name, part.last, purpose, info, found, resolved);
          error != 0) {
        return error;
      }
      if (resolved) {
        // What the link stands for, as the system sees it through the link.
        found.exists = true;
        found.name = name;
        found.info = info;
        found.resolved_by_system = true;
        break;
      }
      continue;
    }
    if (part.last) {
      found.exists = true;
      found.name = name;
      found.info = info;
      break;
    }
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (int error = OpenDirectory(walk.directory.get(), CName(name).chars, walk.directory,
                                  walk.directory_info, walk.directory_readable);
        error != 0) {
      return error;
    }
  }
  // A Linux name that ends in "/" names a directory: a file, or a new
  // entry, under it is no directory (as the system's own calls have it).
  if (walk.linux_name && name_given.back() == '/') {
    if (found.exists ? !S_ISDIR(found.info.st_mode) : purpose == Purpose::kCreate) return ENOTDIR;
  }
  found.directory = std::move(walk.directory);
  found.directory_info = walk.directory_info;
  found.directory_readable = walk.directory_readable;
  return 0;
}

}  // namespace platform::files
