/*
 * Opens, reads and writes files under DOS names. A name first goes through ResolveName, which
 * finds the spelling on disk. Input then flows through one buffer that Fill refills, and both the
 * byte and the text readers take from it, so they share one position. Output goes from Create
 * through Write to Close, which moves the temporary file over the target; Abandon is the way out
 * when a step before Close fails. The public operations on bytes and lines ask the fault seam
 * first, so that tests can make them fail.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/faults.h"

namespace platform::files {
namespace {

// Folds ASCII letters only; other bytes, such as those of UTF-8 characters, must match exactly.
char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// A NUL-terminated copy of a path for the system calls.
struct CName {
  // Text longer than PATH_MAX bytes is cut without an error, so callers check the length
  // beforehand where it matters.
  explicit CName(std::string_view text) {
    std::size_t n = text.size() < sizeof(chars) - 1 ? text.size() : sizeof(chars) - 1;
    std::memcpy(chars, text.data(), n);
    chars[n] = '\0';
  }
  char chars[PATH_MAX + 1];
};

// Uses lstat, so a symbolic link counts as existing even when its target does not. An empty path
// stands for the current directory.
bool Exists(const Path& path) {
  CName name(path.view().empty() ? std::string_view(".") : path.view());
  struct stat info;
  return ::lstat(name.chars, &info) == 0;
}

// Looks in directory for an entry that matches part without regard to case;
// of several, the first in byte order. False when there is none.
bool FindIgnoringCase(std::string_view directory, std::string_view part, Path& found) {
  CName name(directory.empty() ? std::string_view(".") : directory);
  DIR* stream = ::opendir(name.chars);
  if (stream == nullptr) return false;
  bool any = false;
  while (const dirent* entry = ::readdir(stream)) {
    std::string_view candidate(entry->d_name);
    if (!SameIgnoringCase(candidate, part)) continue;
    // readdir gives entries in no fixed order; keeping the smallest name makes the choice the same
    // on each run.
    if (!any || candidate < found.view()) found.Assign(candidate);
    any = true;
  }
  ::closedir(stream);
  return any;
}

int Fill(InputFile& file) {
  // Refills only when the buffer is used up, since a refill overwrites it. Once the physical end
  // is seen, read is not called again. After a return of 0, next == end therefore means the end of
  // the file.
  if (file.next < file.end || file.physical_end) return 0;
  file.next = file.end = 0;
  for (;;) {
    // A file that never ends (a name that leads to /dev/zero) or a slow one
    // must not make the program deaf to Ctrl-Break and SIGTERM: a noted
    // signal is acted on before each refill, as at a key read or screen write.
    console::ActOnSignals();
    ssize_t count = ::read(file.descriptor, file.buffer, sizeof file.buffer);
    if (count < 0) {
      // Going round again passes ActOnSignals, so the signal that interrupted the read is acted on
      // before the next one.
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) file.physical_end = true;
    file.end = static_cast<std::size_t>(count);
    return 0;
  }
}

// The next byte without taking it; false at the physical end.
int Peek(InputFile& file, std::uint8_t& byte, bool& have) {
  int error = Fill(file);
  have = error == 0 && file.next < file.end;
  if (have) byte = file.buffer[file.next];
  return error;
}

// Gives "a" for "a/b", "/" for "/b" and an empty view for "b"; callers turn the empty one into "."
// where a system call needs a directory.
std::string_view DirectoryOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string_view BaseOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The file that a name stands for when it does not exist yet: the name
// itself, or, for a symbolic link whose target does not exist yet, that
// target (through a chain of such links), so that the link stays a link.
int FollowDanglingLinks(const Path& path, Path& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    CName name(target.view());
    struct stat info;
    if (::lstat(name.chars, &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    // Links that point at each other would keep the loop going forever; after 40 links followed,
    // one more gives ELOOP.
    if (hops == 40) return ELOOP;
    char link[PATH_MAX];
    ssize_t length = ::readlink(name.chars, link, sizeof link);
    if (length < 0) return errno;
    // readlink cuts a long target without an error and adds no NUL, so a completely filled buffer
    // is taken as too long.
    if (static_cast<std::size_t>(length) >= sizeof link) return ENAMETOOLONG;
    std::string_view points_to(link, static_cast<std::size_t>(length));
    Path next;
    // A relative link is relative to the directory that holds it.
    std::string_view directory = DirectoryOf(target.view());
    if (!points_to.starts_with('/') && !directory.empty()) {
      next.Assign(directory);
      if (directory.back() != '/') next.Append('/');
    }
    next.Append(points_to);
    if (next.full()) return ENAMETOOLONG;
    target = next;
  }
}

}  // namespace

// Builds the path part by part, so that each lookup runs in a directory already spelled as on
// disk. For "DATA\X.BIN" with only "data/x.bin" present, "DATA" becomes "data", and "X.BIN" is
// then sought in "data".
int ResolveName(std::string_view dos_name, Path& resolved) {
  resolved.Clear();
  if (dos_name.empty()) return ENOENT;
  if (dos_name.size() > PATH_MAX - 1) return ENAMETOOLONG;
  bool absolute = dos_name.front() == '\\' || dos_name.front() == '/';
  if (absolute) resolved.Append('/');
  // Below a missing part nothing can exist, so the remaining parts are added as given without a
  // search.
  bool searching = true;  // false once a part does not exist
  std::size_t start = 0;
  // Taking the last part sets start to size + 1, which ends the loop. After a trailing separator
  // start equals size, and the empty part found there is skipped.
  while (start <= dos_name.size()) {
    std::size_t end = dos_name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = dos_name.size();
    std::string_view part = dos_name.substr(start, end - start);
    start = end + 1;
    // Leading and doubled separators give empty parts: "\a\\b" becomes "/a/b".
    if (part.empty()) continue;
    std::string_view directory = resolved.view();
    Path candidate(directory);
    if (!directory.empty() && directory.back() != '/') candidate.Append('/');
    candidate.Append(part);
    if (searching && part != "." && part != ".." && !Exists(candidate)) {
      Path found;
      if (FindIgnoringCase(directory, part, found)) {
        candidate.Assign(directory);
        if (!directory.empty() && directory.back() != '/') candidate.Append('/');
        candidate.Append(found.view());
      } else {
        searching = false;
      }
    }
    if (candidate.full()) return ENAMETOOLONG;
    resolved = candidate;
  }
  if (resolved.empty()) return ENOENT;
  return 0;
}

int OpenRead(std::string_view dos_name, InputFile& file) {
  Path path;
  if (int error = ResolveName(dos_name, path); error != 0) return error;
  CName name(path.view());
  int descriptor = ::open(name.chars, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  struct stat info;
  if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(descriptor);
    return error;
  }
  file.descriptor = descriptor;
  file.next = file.end = 0;
  file.physical_end = false;
  file.text_end = false;
  return 0;
}

bool IsOpen(const InputFile& file) {
  return file.descriptor >= 0;
}

int ReadBytes(InputFile& file, std::uint8_t* destination, std::size_t size, std::size_t& got) {
  got = 0;
  if (int injected = faults::Take(faults::Operation::kFileRead); injected != 0) {
    return injected < 0 ? EIO : injected;
  }
  // A file shorter than size is no error: the loop stops at the physical end, and the caller must
  // compare got with size.
  while (got < size) {
    if (int error = Fill(file); error != 0) return error;
    if (file.next == file.end) break;
    std::size_t count = file.end - file.next;
    if (count > size - got) count = size - got;
    std::memcpy(destination + got, file.buffer + file.next, count);
    file.next += count;
    got += count;
  }
  return 0;
}

int ReadLine(InputFile& file, FixedText<kLineCapacity>& line) {
  line.Clear();
  if (int injected = faults::Take(faults::Operation::kLineRead); injected != 0) {
    return injected < 0 ? EIO : injected;
  }
  while (!file.text_end) {
    std::uint8_t byte;
    bool have;
    if (int error = Peek(file, byte, have); error != 0) return error;
    if (!have) break;
    // The Ctrl-Z is not taken from the buffer; text_end alone makes later calls return empty lines
    // with 0.
    if (byte == kControlZ) {
      file.text_end = true;
      break;
    }
    ++file.next;
    if (byte == '\r') {
      // Peek refills if the carriage return was the last byte in the buffer, so a pair split
      // between two reads still counts as one line end. A line feed without a carriage return
      // before it is an ordinary character of the line.
      if (int error = Peek(file, byte, have); error != 0) return error;
      if (have && byte == '\n') ++file.next;
      break;
    }
    line.Append(static_cast<char>(byte));
  }
  return 0;
}

int AtEndOfFile(InputFile& file, bool& at_end) {
  // Set before anything can fail, so that a loop that runs until the end also stops on an error.
  at_end = true;
  if (int injected = faults::Take(faults::Operation::kEndOfFileTest); injected != 0) {
    return injected < 0 ? EIO : injected;
  }
  if (file.text_end) return 0;
  std::uint8_t byte;
  bool have;
  if (int error = Peek(file, byte, have); error != 0) return error;
  if (have && byte == kControlZ) file.text_end = true;
  at_end = !have || byte == kControlZ;
  return 0;
}

int Close(InputFile& file) {
  if (file.descriptor < 0) return 0;
  // An injected fault changes only the result: the descriptor is closed and forgotten all the
  // same, so a second Close does nothing.
  int injected = faults::Take(faults::Operation::kFileClose);
  int result = ::close(file.descriptor) == 0 ? 0 : errno;
  file.descriptor = -1;
  if (injected != 0) return injected < 0 ? EIO : injected;
  return result;
}

int Create(std::string_view dos_name, OutputFile& file) {
  Path path;
  if (int error = ResolveName(dos_name, path); error != 0) return error;
  CName name(path.view());
  file = OutputFile{};
  struct stat info;
  bool exists = ::stat(name.chars, &info) == 0;
  // ENOENT covers both a free name and a link to a missing target, since stat follows links;
  // FollowDanglingLinks tells them apart below.
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a pipe cannot be replaced; it is written in place.
    int descriptor = ::open(name.chars, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return errno;
    file.descriptor = descriptor;
    file.target = path;
    return 0;
  }
  if (exists) {
    // A rename needs write permission on the directory, not on the file it replaces, so a
    // read-only output has to be refused here.
    if (::faccessat(AT_FDCWD, name.chars, W_OK, AT_EACCESS) != 0) return errno;
    char target[PATH_MAX];
    // A symbolic link is followed: its target is the file that is replaced.
    if (::realpath(name.chars, target) == nullptr) return errno;
    file.target.Assign(target);
    file.replaces_existing = true;
  } else if (int error = FollowDanglingLinks(path, file.target); error != 0) {
    return error;
  }
  // The temporary file sits beside the target because rename cannot cross file systems. For
  // "out/image.bin" the pattern is "out/.image.bin.XXXXXX".
  std::string_view directory = DirectoryOf(file.target.view());
  Path pattern(directory);
  if (!directory.empty() && directory.back() != '/') pattern.Append('/');
  pattern.Append('.');
  pattern.Append(BaseOf(file.target.view()));
  pattern.Append(".XXXXXX");
  if (pattern.full()) return ENAMETOOLONG;
  CName temporary(pattern.view());
  // mkostemp writes the chosen letters over the X's, so temporary.chars then holds the real name,
  // which Close and Abandon need.
  int descriptor = ::mkostemp(temporary.chars, O_CLOEXEC);
  if (descriptor < 0) return errno;
  file.descriptor = descriptor;
  file.temporary.Assign(temporary.chars);
  if (file.replaces_existing) {
    (void)::fchown(descriptor, info.st_uid, info.st_gid);  // possible only for root
    ::fchmod(descriptor, info.st_mode & 07777);
  } else {
    // The image holds the node's password in the clear.
    ::fchmod(descriptor, 0600);
  }
  return 0;
}

bool IsOpen(const OutputFile& file) {
  return file.descriptor >= 0;
}

int Write(OutputFile& file, const std::uint8_t* bytes, std::size_t size) {
  int injected = faults::Take(faults::Operation::kFileWrite);
  if (injected > 0) return injected;
  if (injected < 0) {
    (void)WriteAll(file.descriptor, {reinterpret_cast<const char*>(bytes), size / 2});
    return ENOSPC;
  }
  return WriteAll(file.descriptor, {reinterpret_cast<const char*>(bytes), size});
}

// The first error is kept, and the steps after it only clean up. An empty temporary name marks
// output written in place, which has nothing to sync or rename here.
int Close(OutputFile& file) {
  if (file.descriptor < 0) return 0;
  int error = faults::Take(faults::Operation::kOutputClose);
  if (error < 0) error = EIO;
  bool in_place = file.temporary.empty();
  // The data must be on disk before the rename; otherwise a crash could leave the output name on
  // an incomplete file.
  if (error == 0 && !in_place && ::fsync(file.descriptor) != 0) error = errno;
  if (::close(file.descriptor) != 0 && error == 0) error = errno;
  file.descriptor = -1;
  if (in_place) return error;
  CName temporary(file.temporary.view());
  if (error == 0) {
    CName target(file.target.view());
    if (::rename(temporary.chars, target.chars) != 0) error = errno;
  }
  if (error != 0) {
    ::unlink(temporary.chars);
    file.temporary.Clear();
    return error;
  }
  file.temporary.Clear();
  // The rename itself is made durable by syncing the directory; file systems
  // that cannot sync a directory lose nothing by it.
  std::string_view directory = DirectoryOf(file.target.view());
  CName directory_name(directory.empty() ? std::string_view(".") : directory);
  // Failures from here on are not reported, as the new file already stands under its name.
  int directory_descriptor = ::open(directory_name.chars, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_descriptor >= 0) {
    (void)::fsync(directory_descriptor);
    ::close(directory_descriptor);
  }
  return 0;
}

// A write may store only part: of 10 bytes with 4 stored, the next round offers the remaining 6.
int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this check, a write that stores nothing would repeat forever.
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Resets the descriptor and the temporary name, so a second call, or one after Close, does
// nothing.
void Abandon(OutputFile& file) {
  if (file.descriptor >= 0) ::close(file.descriptor);
  file.descriptor = -1;
  if (!file.temporary.empty()) {
    CName temporary(file.temporary.view());
    ::unlink(temporary.chars);
  }
  file.temporary.Clear();
}

}  // namespace platform::files

namespace platform::files {

// Unlike Close, it bypasses the fault seam and drops the error of the close, so cleaning up does
// not shift the count of kFileClose.
void Release(InputFile& file) {
  if (file.descriptor >= 0) ::close(file.descriptor);
  file.descriptor = -1;
}

}  // namespace platform::files
