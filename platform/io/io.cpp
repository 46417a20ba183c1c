#include "platform/io/io.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/signals_posix.h"
#include "platform/process/system_calls.h"
#include "platform/text/ascii.h"

namespace platform::io {
namespace {

// The watch in use: none until the terminal gives its own.
struct Waits {
  Watch none;
  Watch* watch = &none;
};
Waits waits;

void ReadWatchedInput() {
  std::uint8_t bytes[64];
  ssize_t count = sys::calls.read(waits.watch->watched, bytes, sizeof bytes);
  if (count <= 0) {
    if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      waits.watch->watched_gone = true;
    }
    return;
  }
  if (waits.watch->typed_next == waits.watch->typed_count)
    waits.watch->typed_next = waits.watch->typed_count = 0;
  for (ssize_t i = 0; i < count; ++i) {
    if (bytes[i] == kCtrlC) {
      // Ctrl-Break: what came after it is not wanted any more.
      signals::Raise(SIGINT);
      return;
    }
    if (waits.watch->typed_count < waits.watch->typed.size())
      waits.watch->typed[waits.watch->typed_count++] = bytes[i];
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
    if (!waits.watch->in_job_control && !signals::Interrupted() && JobControlToDo()) {
      return kJobControl;
    }
    // The handled signals are held back from the check to the wait, so that
    // one arriving in between interrupts the wait instead of being missed.
    sigset_t before;
    sigset_t held = signals::Handled();
    sigaddset(&held, SIGWINCH);
    sys::calls.pthread_sigmask(SIG_BLOCK, &held, &before);
    bool ending = signals::Interrupted();
    if (!ending && !waits.watch->in_job_control && JobControlToDo()) {
      sys::calls.pthread_sigmask(SIG_SETMASK, &before, nullptr);
      continue;
    }
    pollfd ready_set[2] = {{descriptor, events, 0}, {waits.watch->watched, POLLIN, 0}};
    nfds_t count = 1;
    // The keyboard is watched also while its terminal is waited on for room
    // to write (a stopped terminal), or Ctrl-C would not be seen; a wait for
    // a key on it reads the key itself.
    bool watching = !ending && waits.watch->watched >= 0 && !waits.watch->watched_gone &&
                    (waits.watch->watched != descriptor || (events & POLLIN) == 0);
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

int WriteSome(int descriptor, std::string_view& bytes) {
  if (bytes.empty()) return 0;
  if (descriptor < 0) return EBADF;
  struct stat info;
  bool regular = sys::calls.fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
  int flags = sys::calls.fcntl(descriptor, F_GETFL, 0);
  bool non_blocking = flags >= 0 && (flags & O_NONBLOCK) != 0;
  // A blocking pipe or terminal that we do not own (standard error): wait
  // until it has room, then write no more than it takes without blocking.
  bool wait_first = !regular && !non_blocking;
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

int Read(int descriptor, void* buffer, std::size_t size, std::size_t& got) {
  for (;;) {
    int error = ReadSome(descriptor, buffer, size, got);
    if (error != kJobControl || waits.watch->act_on_job_control == nullptr) return error;
    waits.watch->act_on_job_control();
  }
}

int WriteAll(int descriptor, std::string_view bytes) {
  for (;;) {
    int error = WriteSome(descriptor, bytes);
    if (error != kJobControl || waits.watch->act_on_job_control == nullptr) return error;
    waits.watch->act_on_job_control();
  }
}

void WatchInput(Watch& watch, int descriptor) {
  waits.watch = &watch;
  waits.watch->watched = descriptor;
  waits.watch->watched_gone = false;
  waits.watch->typed_count = waits.watch->typed_next = 0;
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
