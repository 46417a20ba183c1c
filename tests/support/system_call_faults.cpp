/*
 * Puts its own functions into the table sys::calls; each sorts the call by its descriptor, counts
 * it in the one shared state, and then passes it to the saved real call or acts out the armed
 * fault. Arm and Disarm begin a new count and a new list of steps, while NoteDescriptors only
 * tells the key script and the screen from other descriptors. Restore puts the table back and
 * leaves counts and steps readable. The state is a plain global without a lock.
 */
#include "tests/support/system_call_faults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "platform/process/signals.h"
#include "platform/process/system_calls.h"

namespace testing_support::faults {
namespace {

namespace sys = platform::sys;

struct State {
  // A copy made when the state is initialised. The replacements must call through it: through
  // sys::calls they would reach themselves.
  const sys::SystemCalls system = sys::System();  // the real calls
  Fault armed;
  bool is_armed = false;
  std::array<unsigned, static_cast<int>(Target::kCount)> calls{};
  int keys = -1;
  int screen = -1;
  int full = -1;  // the descriptor of a short write: its next writes find no room
  std::vector<std::string> steps;
};
State state;

// Counts the call; true when it is the one to fail.
bool Hit(Target target) {
  unsigned count = ++state.calls[static_cast<int>(target)];
  // Counting goes on after the fault, so it fires once: with occurrence 2, calls 1 and 3 go
  // through.
  return state.is_armed && state.armed.target == target && state.armed.occurrence == count;
}

bool IsRegular(int descriptor) {
  struct stat info {};
  return state.system.fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(int descriptor) {
  struct stat info {};
  return state.system.fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode);
}

// The kernel's link follows the file, so one renamed since its open shows its new name. "?" stands
// for a link that cannot be read.
std::string PathOf(int descriptor) {
  char target[4096];
  std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(length));
}

int Fail(int error) {
  errno = error;
  return -1;
}

ssize_t Read(int descriptor, void* buffer, std::size_t size) {
  Target target = descriptor == state.keys ? Target::kKeyRead : Target::kFileRead;
  // Hit counts as a side effect and so stands last: a read of a pipe or a terminal that is not the
  // key script is not counted.
  if ((target == Target::kKeyRead || IsRegular(descriptor)) && Hit(target)) {
    return Fail(state.armed.error);
  }
  ssize_t count = state.system.read(descriptor, buffer, size);
  if (count == 0 && descriptor == state.keys) {
    // The keys of the script have run out: the user presses Ctrl-C, which
    // the program then acts on.
    platform::signals::Raise(SIGINT);
    return Fail(EINTR);
  }
  return count;
}

ssize_t Write(int descriptor, const void* bytes, std::size_t size) {
  // This comes before Hit, so writes to the full descriptor are not counted.
  if (descriptor == state.full) return Fail(ENOSPC);
  Target target = descriptor == state.screen ? Target::kScreenWrite : Target::kOutputWrite;
  if ((target == Target::kScreenWrite || IsRegular(descriptor)) && Hit(target)) {
    // An error without hold writes nothing. Otherwise half goes out, 5 bytes of 10, and the caller
    // sees an ordinary partial write. Then hold runs while the file is half written, or the
    // descriptor is marked full, so that writing the rest fails with ENOSPC. With hold set, the
    // error is not used.
    if (state.armed.error != 0 && state.armed.hold == nullptr) return Fail(state.armed.error);
    ssize_t written = state.system.write(descriptor, bytes, size / 2);
    if (state.armed.hold != nullptr) {
      state.armed.hold();
    } else {
      state.full = descriptor;
    }
    return written;
  }
  return state.system.write(descriptor, bytes, size);
}

int Close(int descriptor) {
  int result = state.system.close(descriptor);
  // The next open may get the same number and must not inherit the full disk.
  if (descriptor == state.full) state.full = -1;
  // The descriptor is gone all the same, as after a close that failed.
  if (Hit(Target::kClose)) return Fail(state.armed.error);
  return result;
}

int Fsync(int descriptor) {
  bool directory = IsDirectory(descriptor);
  // The step is noted before the fault is checked, so a sync that fails is in the list as well.
  state.steps.push_back((directory ? "fsync-dir " : "fsync ") + PathOf(descriptor));
  if (Hit(directory ? Target::kDirectorySync : Target::kFileSync)) return Fail(state.armed.error);
  return state.system.fsync(descriptor);
}

int Fchmod(int descriptor, mode_t mode) {
  state.steps.push_back("fchmod " + PathOf(descriptor));
  if (Hit(Target::kModeChange)) return Fail(state.armed.error);
  return state.system.fchmod(descriptor, mode);
}

int Fchown(int descriptor, uid_t owner, gid_t group) {
  state.steps.push_back("fchown " + PathOf(descriptor));
  if (Hit(Target::kOwnerChange)) return Fail(state.armed.error);
  return state.system.fchown(descriptor, owner, group);
}

int Renameat(int from_directory, const char* from, int to_directory, const char* to) {
  // PathOf needs a real directory descriptor here; AT_FDCWD has no link and would give "?/" and
  // the name.
  state.steps.push_back("rename " + PathOf(to_directory) + "/" + to);
  if (Hit(Target::kRename)) return Fail(state.armed.error);
  return state.system.renameat(from_directory, from, to_directory, to);
}

void InstallEntries() {
  sys::calls.read = Read;
  sys::calls.write = Write;
  sys::calls.close = Close;
  sys::calls.fsync = Fsync;
  sys::calls.fchmod = Fchmod;
  sys::calls.fchown = Fchown;
  sys::calls.renameat = Renameat;
}

void Install() {
  InstallEntries();
  state.calls.fill(0);
  state.steps.clear();
  state.full = -1;
}

}  // namespace

const char* NameOf(Target target) {
  switch (target) {
    case Target::kFileRead:
      return "file read";
    case Target::kKeyRead:
      return "key read";
    case Target::kClose:
      return "close";
    case Target::kOutputWrite:
      return "output write";
    case Target::kScreenWrite:
      return "screen write";
    case Target::kFileSync:
      return "sync of the temporary file";
    case Target::kDirectorySync:
      return "directory sync";
    case Target::kModeChange:
      return "mode change";
    case Target::kOwnerChange:
      return "owner change";
    case Target::kRename:
      return "rename";
    case Target::kCount:
      break;
  }
  return "";
}

void Arm(const Fault& fault) {
  Install();
  state.armed = fault;
  state.is_armed = true;
}

void Disarm() {
  Install();
  state.is_armed = false;
}

void Restore() {
  sys::Restore();
  state.is_armed = false;
}

unsigned Calls(Target target) {
  return state.calls[static_cast<int>(target)];
}

void NoteDescriptors(int keys, int screen) {
  // Not Install: a fault armed before the run keeps its count, and the steps noted so far stay.
  InstallEntries();
  state.keys = keys;
  state.screen = screen;
}

const std::vector<std::string>& DurabilitySteps() {
  return state.steps;
}

}  // namespace testing_support::faults
