#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files_state.h"
#include "platform/files/names_posix.h"
#include "platform/files/refusals.h"
#include "platform/files/temporary_name.h"
#include "platform/process/signals_posix.h"
#include "platform/process/system_calls.h"

namespace platform::files {

State state;

namespace {

constexpr int kTemporaryAttempts = 100;

// ".NAME.XXXXXX" (temporary_name.h), the name cut so that the whole fits.
Name TemporaryName(const Name& name) {
  TemporaryRandom random;
  if (state.random_left < sizeof random &&
      sys::calls.getrandom(state.random.data(), state.random.size(), GRND_NONBLOCK) ==
          static_cast<ssize_t>(state.random.size())) {
    state.random_left = state.random.size();
  }
  if (state.random_left >= sizeof random) {
    std::memcpy(random, state.random.data() + state.random.size() - state.random_left,
                sizeof random);
    state.random_left -= sizeof random;
  } else {
    timespec now{};
    sys::calls.clock_gettime(CLOCK_MONOTONIC, &now);
    FillFromSeed(static_cast<std::uint64_t>(now.tv_nsec) ^
                     (static_cast<std::uint64_t>(sys::calls.getpid()) << 20),
                 random);
  }
  Name temporary;
  AppendTemporaryPart(temporary, name.view().substr(0, Name::kCapacity - kTemporaryNameExtra),
                      random);
  return temporary;
}

// Creates the temporary file in the output's directory, mode 0600, and arms
// its removal by the crash handler in the same breath.
int CreateTemporary(OutputFile& file) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    Name temporary = TemporaryName(file.name);
    signals::HeldBack no_crash_in_between;
    int descriptor =
        sys::calls.openat(file.directory.get(), CName(temporary).chars,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    file.descriptor.Reset(descriptor);
    file.writing = io::Writing::kAtOnce;
    file.temporary = temporary;
    signals::SetEmergencyFile(file.directory.get(), temporary.view());
    return 0;
  }
  return EEXIST;
}

// The error of a change of mode or owner, unless the file system cannot
// store the mode or owner (FAT answers ENOSYS or EPERM) or the user may not
// give it (another owner): the file then stays as the file system gives it,
// created 0600.
int UnlessUnstorable(int result) {
  static constexpr int kUnstorable[] = {EPERM, ENOSYS, ENOTSUP, EOPNOTSUPP};
  if (result == 0) return 0;
  int error = errno;
  return std::find(std::begin(kUnstorable), std::end(kUnstorable), error) != std::end(kUnstorable)
             ? 0
             : error;
}

void RemoveTemporary(OutputFile& file) {
  if (file.temporary.empty()) return;
  CName temporary(file.temporary);
  if (sys::calls.unlinkat(file.directory.get(), temporary.chars, 0) != 0 && errno != ENOENT) {
    // It stays: at least it is its owner's alone again, whatever mode the
    // close gave it, where the system still allows a change.
    int descriptor =
        sys::calls.openat(file.directory.get(), temporary.chars,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (descriptor >= 0) {
      (void)sys::calls.fchmod(descriptor, 0600);
      sys::calls.close(descriptor);
    }
    file.left = file.given_directory;
    file.left.Append(file.temporary.view());
  }
  signals::ClearEmergencyFile();
  file.temporary.Clear();
}

// A file system that cannot sync a directory (EINVAL) loses nothing by it.
int SyncDirectory(int directory) {
  return sys::calls.fsync(directory) != 0 && errno != EINVAL ? errno : 0;
}

// Keeps the output's directory (as its lookup found it) for the sync at the
// end of the run, unless it is kept already; when too many are kept, it is synced at once.
int DeferSync(OutputFile& file) {
  for (std::size_t i = 0; i < state.pending_count; ++i) {
    if (state.pending_syncs[i].device == file.directory_device &&
        state.pending_syncs[i].inode == file.directory_inode) {
      file.directory.Reset();
      return 0;
    }
  }
  if (state.pending_count == kMostPendingSyncs) {
    int error = SyncDirectory(file.directory.get());
    file.directory.Reset();
    return error;
  }
  state.pending_syncs[state.pending_count++] = {std::move(file.directory), file.directory_device,
                                                file.directory_inode};
  return 0;
}

// The found entry is opened as it is, never through a link that was put in
// its place meanwhile; a link of /proc that the system resolves is opened
// through.
int NoFollow(const Found& found) {
  return found.resolved_by_system ? 0 : O_NOFOLLOW;
}

}  // namespace

int ReadInto(InputFile& file, std::uint8_t* destination, std::size_t room, std::size_t& got) {
  // A file that never ends (a name that leads to /dev/zero) or one that waits
  // (a FIFO) ends at once on Ctrl-Break or a signal: EINTR.
  got = 0;
  if (file.regular) {
    // A regular file never waits: it is read at once, without a wait first.
    if (signals::Interrupted()) return EINTR;
    ssize_t count = sys::calls.read(file.descriptor.get(), destination, room);
    if (count < 0) {
      return errno == EINTR && signals::Pending() == 0 ? ReadInto(file, destination, room, got)
                                                       : errno;
    }
    got = static_cast<std::size_t>(count);
  } else if (int error = io::Read(file.descriptor.get(), destination, room, got); error != 0) {
    return error;
  }
  return 0;
}

namespace {

// Takes the open descriptor as the file, at its start; info is what it
// holds.
int TakeForReading(io::Descriptor opened, const struct stat& info, InputFile& file) {
  if (S_ISDIR(info.st_mode)) return EISDIR;
  file.Start(std::move(opened), S_ISREG(info.st_mode));
  file.device = info.st_dev;
  file.inode = info.st_ino;
  return 0;
}

int TakeForReading(io::Descriptor opened, InputFile& file) {
  struct stat info;
  if (sys::calls.fstat(opened.get(), &info) != 0) return errno;
  return TakeForReading(std::move(opened), info, file);
}

}  // namespace

int OpenRead(std::string_view name, InputFile& file, NameRules rules) {
  if (signals::Pending() != 0) return EINTR;
  // Most names are a file of the current directory: opened at once, its
  // checks made on what was opened.
  io::Descriptor opened;
  struct stat info;
  if (OpenInPlace(name, rules, opened, info)) return TakeForReading(std::move(opened), info, file);
  Found found;
  if (int error = Find(name, found, Purpose::kRead, rules); error != 0) return error;
  if (!found.exists) return ENOENT;
  // Not blocking: a FIFO without a writer would wait in the open, where no
  // signal could end it; the reads wait instead.
  int descriptor =
      sys::calls.openat(found.directory.get(), CName(found.name).chars,
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | NoFollow(found) | O_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  return TakeForReading(io::Descriptor(descriptor), file);
}

int OpenStandardInput(InputFile& file) {
  if (signals::Pending() != 0) return EINTR;
  // A copy, not standard input made non-blocking: its open file description
  // is shared with the shell. The reads wait in a poll first all the same.
  int descriptor = sys::calls.fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (descriptor < 0) return errno;
  return TakeForReading(io::Descriptor(descriptor), file);
}

int Create(std::string_view name, OutputFile& file, NameRules rules) {
  Renew(file);
  if (signals::Pending() != 0) return EINTR;
  if (rules == NameRules::kDos && !HasFileName(name)) return kErrorNoFileName;
  Found found;
  if (int error = Find(name, found, Purpose::kCreate, rules); error != 0) return error;
  if (found.through_others_link) return kErrorOthersFile;
  std::size_t separator = name.find_last_of(rules == NameRules::kDos ? "\\/" : "/");
  if (separator != std::string_view::npos)
    file.given_directory.Assign(name.substr(0, separator + 1));
  if (found.exists) {
    if (S_ISDIR(found.info.st_mode)) return EISDIR;
    // In a directory others can change, only an output of the user's own
    // is trusted: nobody else may have put it there for the program to fill,
    // and its mode, copied onto the image, is the user's choice. That of the
    // directory's owner would hand the image to the owner (a drop box); a
    // hard link to the user's file elsewhere, put there by another user,
    // would give it that file's mode.
    if (found.InDirectoryOthersCanChange()) {
      if (!found.BelongsToUser()) return kErrorOthersFile;
      if (S_ISREG(found.info.st_mode) && found.info.st_nlink > 1) return kErrorLinkedFile;
    }
  }
  file.name = found.name;
  file.exists = found.exists;
  file.device = found.info.st_dev;
  file.inode = found.info.st_ino;
  if (found.exists && !S_ISREG(found.info.st_mode)) {
    // A device or a pipe cannot be replaced; it is written in place. Not
    // blocking: a FIFO without a reader is refused (ENXIO) instead of waiting.
    int descriptor =
        sys::calls.openat(found.directory.get(), CName(found.name).chars,
                          O_WRONLY | O_NONBLOCK | O_NOCTTY | NoFollow(found) | O_CLOEXEC, 0);
    if (descriptor < 0) return errno;
    file.descriptor.Reset(descriptor);
    file.writing = io::Writing::kWhenFull;
    return 0;
  }
  if (found.exists) {
    if (sys::calls.faccessat(found.directory.get(), CName(found.name).chars, W_OK, AT_EACCESS) !=
        0) {
      return errno;
    }
    file.replaces_existing = true;
    file.mode = found.info.st_mode & 07777;
    file.owner = found.info.st_uid;
    file.group = found.info.st_gid;
  }
  // The directory is the lookup's: the temporary file, the rename and the
  // sync all happen in it, whatever becomes of its path meanwhile. A
  // directory that may be written but not read is used all the same; it
  // cannot be synced.
  file.directory_device = found.directory_info.st_dev;
  file.directory_inode = found.directory_info.st_ino;
  file.directory_can_sync = found.directory_readable;
  if (!found.directory_readable) {
    int directory =
        sys::calls.openat(found.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    file.directory_can_sync = directory >= 0;
    if (directory >= 0) {
      found.directory.Reset(directory);
    } else if (errno != EACCES) {
      return errno;
    }
  }
  file.directory = std::move(found.directory);
  if (int error = CreateTemporary(file); error != 0) {
    // Not the output's fault, whatever the system's "Permission denied"
    // suggests: the temporary file cannot be made beside it.
    if (error == EACCES && sys::calls.faccessat(file.directory.get(), ".", W_OK, AT_EACCESS) != 0) {
      error = kErrorDirectoryNotWritable;
    }
    file.directory.Reset();
    return error;
  }
  return 0;
}

int CreateStandardOutput(OutputFile& file) {
  Renew(file);
  if (signals::Pending() != 0) return EINTR;
  if (sys::calls.isatty(STDOUT_FILENO) == 1) return kErrorTerminalOutput;
  // A copy of the descriptor, so that the output's close leaves standard
  // output open for whatever the program still writes there.
  int descriptor = sys::calls.fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  file.descriptor.Reset(descriptor);
  file.name.Assign("-");
  return 0;
}

FileIdentity IdentityOf(const InputFile& file) {
  if (!file.descriptor.valid()) return {};
  return {true, file.device, file.inode};
}

void KeepPrivate(OutputFile& file) {
  file.mode = 0600;
}

int Close(OutputFile& file) {
  if (!file.descriptor.valid()) return 0;
  if (file.temporary.empty()) return file.descriptor.Close();
  int descriptor = file.descriptor.get();
  // Only the complete image gets the mode of the file it replaces; until now
  // it was its owner's alone. The mode comes before the sync, which then
  // makes it durable together with the bytes.
  int error = 0;
  if (file.replaces_existing) {
    error =
        UnlessUnstorable(sys::calls.fchown(descriptor, file.owner, file.group));  // root's alone
  }
  if (error == 0) error = UnlessUnstorable(sys::calls.fchmod(descriptor, file.mode));
  if (error == 0 && sys::calls.fsync(descriptor) != 0) error = errno;
  if (int close_error = file.descriptor.Close(); error == 0) error = close_error;
  if (error == 0 && sys::calls.renameat(file.directory.get(), CName(file.temporary).chars,
                                        file.directory.get(), CName(file.name).chars) != 0) {
    error = errno;
  }
  if (error != 0) {
    RemoveTemporary(file);
    file.directory.Reset();
    return error;
  }
  signals::ClearEmergencyFile();
  file.temporary.Clear();
  // The rename itself is made durable by syncing the directory, once for all
  // the outputs of a run that went into it (SyncDirectories).
  if (!file.directory_can_sync) {
    file.directory.Reset();
    return 0;
  }
  return DeferSync(file);
}

int SyncDirectories() {
  int first_error = 0;
  for (std::size_t i = 0; i < state.pending_count; ++i) {
    int error = SyncDirectory(state.pending_syncs[i].directory.get());
    if (first_error == 0) first_error = error;
    state.pending_syncs[i].directory.Reset();
  }
  state.pending_count = 0;
  return first_error;
}

void Abandon(OutputFile& file) {
  file.descriptor.Reset();
  RemoveTemporary(file);
  file.directory.Reset();
}

}  // namespace platform::files
