// Descriptors and the waits on them, under the console, the terminal and the
// files.
//
// No call here waits in a way that a signal cannot end: a descriptor that may
// block (a FIFO, a pipe, a device, a terminal) is waited on in ppoll together
// with the handled signals and, in interactive mode, the terminal's input
// (also while the terminal itself is waited on to take output).
// An ending signal (Ctrl-C read from the terminal included) makes the wait
// and the operation return EINTR, which the caller passes up so that the run
// ends. In interactive mode a stop (SIGTSTP), a continue after a stop or a
// resize ends the wait too: it returns kJobControl, having done nothing, and
// the terminal acts on it (terminal::ActOnJobControl) before the operation
// goes on. Keys typed during a wait are kept for the next key read.
//
// Every operation returns 0, kJobControl or an error number (errno).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::io {

// The descriptors the process starts with.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// An open descriptor, closed when its owner goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : descriptor_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }
  // Closes the descriptor held (if any) and takes the new one.
  void Reset(int descriptor = -1);
  // Closes it: 0 or the error number of the close.
  int Close();

 private:
  int descriptor_ = -1;
};

// What ended a wait besides readiness, an error and an ending signal: a stop,
// a continue or a resize in interactive mode (see above).
inline constexpr int kJobControl = 0x2001;

// Waits until the descriptor is ready for events (POLLIN, POLLOUT); an error
// or hang-up counts as ready, for the next call to report. timeout_ms < 0
// waits without limit; ETIMEDOUT when the time ran out. While an ending
// signal is noted nothing waits: the descriptor is only looked at, and EINTR
// is returned unless it is ready already.
int Wait(int descriptor, short events, int timeout_ms = -1);

// Reads what is there, at most size bytes; got = 0 at the end of the file.
// Waits for a descriptor that has nothing yet. EINTR once an ending signal
// is noted, also when the file would never make it wait (/dev/zero);
// kJobControl with nothing read.
int ReadSome(int descriptor, void* buffer, std::size_t size, std::size_t& got);

// Writes the bytes (the output file, the screen's descriptor, standard
// output), taking what was written off their front: 0 once all are written,
// kJobControl with the rest still in bytes. A descriptor that cannot take
// them yet is waited for, also one made non-blocking by someone else. A write
// that stores nothing fails with ENOSPC.
int WriteSome(int descriptor, std::string_view& bytes);

// How a descriptor's writes go, learnt once by whoever keeps the descriptor
// (LearnWriting, or known from how it was opened): a regular file (or a
// memory device, /dev/null) is written at once; a non-blocking one is written
// first and waited for only when it takes nothing; a blocking pipe or
// terminal that the program does not own is waited for before each write, no
// more than PIPE_BUF at a time. kAsked learns it at each write. Standard
// output and standard error are learnt at their first write in a run; a
// blocking pipe or terminal among them is written through a description of
// its own that never blocks, where the system gives one.
enum class Writing : std::uint8_t { kAsked, kAtOnce, kWhenFull, kWaitFirst };
Writing LearnWriting(int descriptor);
int WriteSome(int descriptor, std::string_view& bytes, Writing writing);

// What every wait watches besides its own descriptor, in interactive mode:
// the terminal's input and the keys read from it. Its owner (the terminal)
// keeps it; the waits use the one given last to WatchInput.
struct Watch {
  int watched = -1;
  bool watched_gone = false;  // it hung up or failed: not polled again
  std::array<std::uint8_t, 256> typed{};
  std::size_t typed_count = 0;
  std::size_t typed_next = 0;
  // The terminal acts on job control: its own waits meanwhile do not report
  // it again.
  bool in_job_control = false;
  // What acts on a stop, a continue or a resize that ended a wait: the
  // terminal's.
  void (*act_on_job_control)() = nullptr;
};

// As ReadSome and WriteSome, but a stop, a continue or a resize that ends a
// wait is acted on (the watch's act_on_job_control) and the read or write
// goes on: 0 or an error number, never kJobControl. What every file, pipe,
// standard stream and the terminal are read and written with.
int Read(int descriptor, void* buffer, std::size_t size, std::size_t& got);
int WriteAll(int descriptor, std::string_view bytes);
int WriteAll(int descriptor, std::string_view bytes, Writing writing);

// Whether a descriptor of the process leads to a terminal (standard output
// not redirected to a file or a pipe).
bool IsTerminal(int descriptor);

// Interactive mode: the terminal's input descriptor, watched during every
// wait (-1: none). A Ctrl-C read there ends the wait as Ctrl-Break; other
// bytes are kept, in order, for TakeTypedAhead.
void WatchInput(Watch& watch, int descriptor);
// The next byte typed during an earlier wait, if any.
bool TakeTypedAhead(Watch& watch, std::uint8_t& byte);

}  // namespace platform::io
