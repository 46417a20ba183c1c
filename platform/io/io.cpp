#include "platform/io/io.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/process/process.h"
#include "platform/process/signals_posix.h"
#include "platform/process/system_calls.h"
#include "platform/text/ascii.h"

namespace platform::io {
namespace {

// How a standard descriptor (standard output, standard error) is written,
// learnt at its first write in a run: a regular file at once; one that may
// make a write wait through a description of its own that never blocks, so
// that a write is waited for only when it cannot take the bytes.
struct StandardOutput {
  bool learnt = false;
  Writing writing = Writing::kAsked;
  Descriptor own;  // the description of its own, opened non-blocking
};

// The watch in use (none until the terminal gives its own), and the standard
// descriptors as learnt.
struct State {
  Watch none;
  Watch* watch = &none;
  std::array<StandardOutput, 3> standard;
};
State state;

void ReadWatchedInput() {
  std::uint8_t bytes[64];
  ssize_t count = sys::calls.read(state.watch->watched, bytes, sizeof bytes);
  if (count <= 0) {
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      state.watch->watched_gone = true;
    }
    return;
  }
  if (state.watch->typed_next == state.watch->typed_count)
    state.watch->typed_next = state.watch->typed_count = 0;
  for (ssize_t i = 0; i < count; ++i) {
    if (bytes[i] == kCtrlC) {
      // Ctrl-Break: what came after it is not wanted any more.
      signals::Raise(SIGINT);
      return;
    }
    if (state.watch->typed_count < state.watch->typed.size())
      state.watch->typed[state.watch->typed_count++] = bytes[i];
  }
}

// A stop, a continue or a resize has come that a wait reports.
bool JobControlToDo() {
  return signals::JobControlNoted() || signals::ResizePending();
}

timespec Now() {
  timespec now{};
  sys::calls.clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

long MillisecondsBetween(const timespec& from, const timespec& to) {
  return (to.tv_sec - from.tv_sec) * 1000L + (to.tv_nsec - from.tv_nsec) / 1000000L;
}

}  // namespace

void Descriptor::Reset(int descriptor) {
  if (descriptor_ >= 0 && descriptor_ != descriptor) sys::calls.close(descriptor_);
  descriptor_ = descriptor;
}

int Descriptor::Close() {
  if (descriptor_ < 0) return 0;
  int result = sys::calls.close(descriptor_) == 0 ? 0 : errno;
  descriptor_ = -1;
  return result;
}

int Wait(int descriptor, short events, int timeout_ms) {
  if (descriptor < 0) return EBADF;
  timespec start = Now();
  for (;;) {
    if (!state.watch->in_job_control && !signals::Interrupted() && JobControlToDo()) {
      return kJobControl;
    }
    // The handled signals are held back from the check to the wait, so that
    // one arriving in between interrupts the wait instead of being missed.
    sigset_t before;
    sigset_t held = signals::Handled();
    sigaddset(&held, SIGWINCH);
    sys::calls.pthread_sigmask(SIG_BLOCK, &held, &before);
    bool ending = signals::Interrupted();
    if (!ending && !state.watch->in_job_control && JobControlToDo()) {
      sys::calls.pthread_sigmask(SIG_SETMASK, &before, nullptr);
      continue;
    }
    pollfd ready_set[2] = {{descriptor, events, 0}, {state.watch->watched, POLLIN, 0}};
    nfds_t count = 1;
    // The keyboard is watched also while its terminal is waited on for room
    // to write (a stopped terminal), or Ctrl-C would not be seen; a wait for
    // a key on it reads the key itself.
    bool watching = !ending && state.watch->watched >= 0 && !state.watch->watched_gone &&
                    (state.watch->watched != descriptor || (events & POLLIN) == 0);
    if (watching) count = 2;
    timespec limit{};
    timespec* use_limit = nullptr;
    if (ending) {
      use_limit = &limit;  // only a look
    } else if (timeout_ms >= 0) {
      long left = timeout_ms - MillisecondsBetween(start, Now());
      if (left < 0) left = 0;
      limit.tv_sec = left / 1000;
      limit.tv_nsec = (left % 1000) * 1000000L;
      use_limit = &limit;
    }
    int ready = sys::calls.ppoll(ready_set, count, use_limit, &before);
    int error = errno;
    sys::calls.pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (ready < 0) {
      if (error == EINTR) continue;  // an ending signal is seen at the top
      return error;
    }
    if (watching && ready_set[1].revents != 0) ReadWatchedInput();
    if (ready_set[0].revents != 0) return 0;
    if (ending) return EINTR;
    if (timeout_ms >= 0 && MillisecondsBetween(start, Now()) >= timeout_ms) return ETIMEDOUT;
  }
}

int ReadSome(int descriptor, void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    if (signals::Interrupted()) return EINTR;
    if (int error = Wait(descriptor, POLLIN); error != 0) return error;
    if (signals::Interrupted()) return EINTR;
    ssize_t count = sys::calls.read(descriptor, buffer, size);
    if (count >= 0) {
      got = static_cast<std::size_t>(count);
      return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
    if (errno == EINTR && signals::Pending() == 0) continue;  // SIGWINCH, SIGCONT
    return errno;
  }
}

namespace {

constexpr unsigned kMemoryDevices = 1;  // the major number of Linux's memory devices

// How a descriptor is written, from its kind and its flags (flags: F_GETFL's,
// -1 when unknown).
Writing WritingOf(int descriptor, int& flags) {
  struct stat info;
  bool known = sys::calls.fstat(descriptor, &info) == 0;
  // The memory devices (/dev/null, /dev/zero, /dev/full) take or refuse
  // every write at once, as a regular file does.
  bool at_once = known && (S_ISREG(info.st_mode) ||
                           (S_ISCHR(info.st_mode) && major(info.st_rdev) == kMemoryDevices));
  flags = sys::calls.fcntl(descriptor, F_GETFL, 0);
  if (at_once) return Writing::kAtOnce;
  return flags >= 0 && (flags & O_NONBLOCK) != 0 ? Writing::kWhenFull : Writing::kWaitFirst;
}

// A standard descriptor as learnt in this run (see StandardOutput). A
// blocking one that is not a regular file (a pipe, a terminal) is opened
// again through /proc, non-blocking, where the system allows: the same pipe
// or terminal, in a description whose flags are the program's own (the one
// it was given is shared with the shell, whose flags stay as they are).
StandardOutput& Learnt(int descriptor) {
  StandardOutput& standard = state.standard[static_cast<std::size_t>(descriptor)];
  if (standard.learnt) return standard;
  standard.learnt = true;
  int flags = -1;
  standard.writing = WritingOf(descriptor, flags);
  if (standard.writing != Writing::kWaitFirst || flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
    return standard;
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
  int own = sys::calls.openat(AT_FDCWD, path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (own >= 0) {
    standard.own.Reset(own);
    standard.writing = Writing::kWhenFull;
  }
  return standard;
}

}  // namespace

Writing LearnWriting(int descriptor) {
  int flags = -1;
  return WritingOf(descriptor, flags);
}

int WriteSome(int descriptor, std::string_view& bytes, Writing writing) {
  if (bytes.empty()) return 0;
  if (descriptor < 0) return EBADF;
  if (writing == Writing::kAsked) writing = LearnWriting(descriptor);
  // A blocking pipe or terminal that we do not own: wait until it has room,
  // then write no more than it takes without blocking. Any other is written
  // at once, and waited for only when it takes nothing (made non-blocking,
  // by us or by someone else).
  bool wait_first = writing == Writing::kWaitFirst;
  while (!bytes.empty()) {
    std::size_t chunk = bytes.size();
    if (wait_first) {
      if (int error = Wait(descriptor, POLLOUT); error != 0) return error;
      if (chunk > PIPE_BUF) chunk = PIPE_BUF;
    }
    ssize_t written = sys::calls.write(descriptor, bytes.data(), chunk);
    if (written < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (int error = Wait(descriptor, POLLOUT); error != 0) return error;
        continue;
      }
      if (errno == EINTR && signals::Pending() == 0) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int WriteSome(int descriptor, std::string_view& bytes) {
  if (bytes.empty()) return 0;
  if (descriptor != kStandardOutput && descriptor != kStandardError) {
    return WriteSome(descriptor, bytes, Writing::kAsked);
  }
  StandardOutput& standard = Learnt(descriptor);
  return WriteSome(standard.own.valid() ? standard.own.get() : descriptor, bytes, standard.writing);
}

namespace {

// The operation, again after each stop, continue or resize that ended its
// wait and that the watch's owner acted on.
template <typename Operation>
int ActingOnJobControl(Operation operation) {
  for (;;) {
    int error = operation();
    if (error != kJobControl || state.watch->act_on_job_control == nullptr) return error;
    state.watch->act_on_job_control();
  }
}

}  // namespace

int Read(int descriptor, void* buffer, std::size_t size, std::size_t& got) {
  return ActingOnJobControl([&] { return ReadSome(descriptor, buffer, size, got); });
}

int WriteAll(int descriptor, std::string_view bytes) {
  return ActingOnJobControl([&] { return WriteSome(descriptor, bytes); });
}

int WriteAll(int descriptor, std::string_view bytes, Writing writing) {
  return ActingOnJobControl([&] { return WriteSome(descriptor, bytes, writing); });
}

void WatchInput(Watch& watch, int descriptor) {
  state.watch = &watch;
  state.watch->watched = descriptor;
  state.watch->watched_gone = false;
  state.watch->typed_count = state.watch->typed_next = 0;
}

bool IsTerminal(int descriptor) {
  return sys::calls.isatty(descriptor) == 1;
}

bool TakeTypedAhead(Watch& watch, std::uint8_t& byte) {
  if (watch.typed_next == watch.typed_count) return false;
  byte = watch.typed[watch.typed_next++];
  return true;
}

}  // namespace platform::io

namespace platform {

// The standard descriptors as the run has them: a closed one opened on
// /dev/null, and what was learnt of them before (another run in this
// process, with other descriptors under these numbers) forgotten.
void OpenClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (sys::calls.fcntl(descriptor, F_GETFD, 0) == -1 && errno == EBADF) {
      int null = sys::calls.open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
      if (null >= 0 && null != descriptor) {
        sys::calls.dup2(null, descriptor);
        sys::calls.close(null);
      }
    }
  }
  io::state.standard = {};
}

}  // namespace platform
