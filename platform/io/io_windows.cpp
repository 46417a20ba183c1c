// Descriptors on Windows: small numbers standing for handles
// (windows_support.h). Reads and writes go to the handle as they are; a
// noted signal (a console control event) ends an operation before it
// starts. One of a pipe or a device may wait without end: it is an endless
// call, which a signal noted meanwhile ends with EINTR (see below).
#include "platform/io/io_windows.h"

#include <cerrno>
#include <cstring>

#include "platform/io/io.h"
#include "platform/process/signals_windows.h"
#include "platform/process/system_calls_windows.h"
#include "platform/process/windows_support.h"

namespace platform::io {
namespace {

// At most this much in one ReadFile or WriteFile.
constexpr std::size_t kMostAtOnce = 1 << 20;

// An endless call runs on a thread of its own, the call thread, while the
// main thread waits for its end or for a noted signal (WakeEvent). On a
// signal the main thread cancels the call (CancelSynchronousIo, which ends
// it on Windows; tried again until the call has ended, as the call thread
// may not have entered it yet) and, when it has not ended within the bound,
// leaves it behind: under Wine a read or write of a Unix pipe or FIFO waits
// in the system's own call, which nothing cancels. Either way the operation
// reports EINTR and the run ends through the program entry; the process's
// end ends the call thread. The call thread reads into and writes from a
// buffer of its own, so a call left behind touches nothing of the caller's.
constexpr DWORD kCancelRetryMs = 2;
constexpr DWORD kCancelBoundMs = 500;

struct CallThread {
  HANDLE thread = nullptr;
  HANDLE given = nullptr;  // auto-reset: a call is given
  HANDLE ended = nullptr;  // auto-reset: the call given has ended
  bool started = false;
  bool left_behind = false;  // a call left behind is still running
  // The call given, then its result.
  HANDLE handle = nullptr;
  bool write = false;
  DWORD size = 0;
  BOOL succeeded = FALSE;
  DWORD count = 0;
  DWORD code = 0;
  char buffer[kMostAtOnce];
};
CallThread call_thread;

EndlessCallGuard guard;

DWORD WINAPI RunCalls(LPVOID) {
  CallThread& call = call_thread;
  for (;;) {
    if (sys::calls.WaitForMultipleObjects(1, &call.given, FALSE, INFINITE) != WAIT_OBJECT_0)
      return 0;
    call.count = 0;
    call.succeeded =
        call.write ? sys::calls.WriteFile(call.handle, call.buffer, call.size, &call.count, nullptr)
                   : sys::calls.ReadFile(call.handle, call.buffer, call.size, &call.count, nullptr);
    call.code = call.succeeded ? 0 : sys::calls.GetLastError();
    sys::calls.SetEvent(call.ended);
  }
}

bool StartCallThread() {
  CallThread& call = call_thread;
  if (call.started) return call.thread != nullptr;
  call.started = true;
  call.given = sys::calls.CreateEventW(nullptr, FALSE, FALSE, nullptr);
  call.ended = sys::calls.CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (call.given != nullptr && call.ended != nullptr)
    call.thread = sys::calls.CreateThread(nullptr, 0, RunCalls, nullptr, 0, nullptr);
  return call.thread != nullptr;
}

// Waits for the call given to end: false when a signal is noted first (the
// call is then cancelled, or left behind).
bool WaitForTheCall() {
  CallThread& call = call_thread;
  HANDLE waits[2] = {call.ended, signals::WakeEvent()};
  DWORD count = waits[1] != nullptr ? 2 : 1;
  while (!signals::Interrupted()) {
    DWORD woke = sys::calls.WaitForMultipleObjects(count, waits, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0) {
      call.left_behind = false;
      return true;
    }
    if (woke != WAIT_OBJECT_0 + 1) count = 1;  // the wake event failed: the call alone
  }
  for (DWORD waited = 0; waited < kCancelBoundMs; waited += kCancelRetryMs) {
    sys::calls.CancelSynchronousIo(call.thread);
    if (sys::calls.WaitForMultipleObjects(1, &call.ended, FALSE, kCancelRetryMs) == WAIT_OBJECT_0) {
      call.left_behind = false;
      return false;
    }
  }
  call.left_behind = true;
  return false;
}

// The call's bytes: written from, or read into.
struct Bytes {
  const void* from = nullptr;
  void* into = nullptr;
  DWORD size = 0;
};

// The read or write, on the call thread: 0 (succeeded, count and code set)
// or EINTR.
int EndlessCall(HANDLE handle, const Bytes& bytes, BOOL& succeeded, DWORD& count, DWORD& code) {
  bool write = bytes.from != nullptr;
  if (!StartCallThread()) {
    // No thread: the call on this one, which only its end ends.
    count = 0;
    succeeded = write ? sys::calls.WriteFile(handle, bytes.from, bytes.size, &count, nullptr)
                      : sys::calls.ReadFile(handle, bytes.into, bytes.size, &count, nullptr);
    code = succeeded ? 0 : sys::calls.GetLastError();
    return 0;
  }
  CallThread& call = call_thread;
  // A call left behind (by a wait that came before) ends first.
  if (call.left_behind && !WaitForTheCall()) return EINTR;
  call.handle = handle;
  call.write = write;
  call.size = bytes.size;
  if (write) std::memcpy(call.buffer, bytes.from, bytes.size);
  sys::calls.SetEvent(call.given);
  if (!WaitForTheCall()) return EINTR;
  succeeded = call.succeeded;
  count = call.count;
  code = call.code;
  if (!write && succeeded) std::memcpy(bytes.into, call.buffer, count);
  return 0;
}

// An endless call: the console's Ctrl-C wakes it in screen mode; EINTR when
// a signal is noted before or during it.
int EndlessCallOnConsole(HANDLE handle, const Bytes& bytes, BOOL& succeeded, DWORD& count,
                         DWORD& code) {
  if (guard.begin != nullptr && !guard.begin()) return EINTR;
  int error = signals::Interrupted() ? EINTR : EndlessCall(handle, bytes, succeeded, count, code);
  if (guard.end != nullptr) guard.end();
  return error;
}

}  // namespace

void GuardEndlessCalls(EndlessCallGuard given) {
  guard = given;
}

void Descriptor::Reset(int descriptor) {
  if (descriptor_ >= 0 && descriptor_ != descriptor) (void)windows::CloseDescriptor(descriptor_);
  descriptor_ = descriptor;
}

int Descriptor::Close() {
  if (descriptor_ < 0) return 0;
  int result = windows::CloseDescriptor(descriptor_);
  descriptor_ = -1;
  return result;
}

int Wait(int descriptor, short, int) {
  if (windows::HandleOf(descriptor) == INVALID_HANDLE_VALUE) return EBADF;
  return signals::Interrupted() ? EINTR : 0;
}

int ReadSome(int descriptor, void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (signals::Interrupted()) return EINTR;
  HANDLE handle = windows::HandleOf(descriptor);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return EBADF;
  DWORD count = 0;
  DWORD wanted = static_cast<DWORD>(size < kMostAtOnce ? size : kMostAtOnce);
  BOOL read = FALSE;
  DWORD code = 0;
  if (sys::calls.GetFileType(handle) != FILE_TYPE_DISK) {
    if (int error =
            EndlessCallOnConsole(handle, {.into = buffer, .size = wanted}, read, count, code);
        error != 0) {
      return error;
    }
  } else {
    read = sys::calls.ReadFile(handle, buffer, wanted, &count, nullptr);
    code = read ? 0 : sys::calls.GetLastError();
  }
  if (!read) {
    // The writer of a pipe has gone: the end of the file.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    return windows::FromSystem(code);
  }
  got = count;
  return 0;
}

int WriteSome(int descriptor, std::string_view& bytes) {
  if (bytes.empty()) return 0;
  HANDLE handle = windows::HandleOf(descriptor);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return EBADF;
  bool endless = sys::calls.GetFileType(handle) != FILE_TYPE_DISK;
  while (!bytes.empty()) {
    std::size_t chunk = bytes.size() < kMostAtOnce ? bytes.size() : kMostAtOnce;
    DWORD written = 0;
    BOOL wrote = FALSE;
    DWORD code = 0;
    if (endless) {
      if (signals::Interrupted()) return EINTR;
      if (int error = EndlessCallOnConsole(
              handle, {.from = bytes.data(), .size = static_cast<DWORD>(chunk)}, wrote, written,
              code);
          error != 0) {
        return error;
      }
    } else {
      wrote =
          sys::calls.WriteFile(handle, bytes.data(), static_cast<DWORD>(chunk), &written, nullptr);
      code = wrote ? 0 : sys::calls.GetLastError();
    }
    if (!wrote) return windows::FromSystem(code);
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(written);
  }
  return 0;
}

// No wait ends for job control here.
int Read(int descriptor, void* buffer, std::size_t size, std::size_t& got) {
  return ReadSome(descriptor, buffer, size, got);
}

int WriteAll(int descriptor, std::string_view bytes) {
  return WriteSome(descriptor, bytes);
}

// A handle tells at each write whether it is a disk file: nothing to learn.
Writing LearnWriting(int) {
  return Writing::kAsked;
}

int WriteSome(int descriptor, std::string_view& bytes, Writing) {
  return WriteSome(descriptor, bytes);
}

int WriteAll(int descriptor, std::string_view bytes, Writing) {
  return WriteSome(descriptor, bytes);
}

// Keys typed during a wait are the console's own to keep: its input buffer
// holds them for the next key read.
void WatchInput(Watch& watch, int descriptor) {
  watch.watched = descriptor;
}

bool IsTerminal(int descriptor) {
  DWORD mode = 0;
  HANDLE handle = windows::HandleOf(descriptor);
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         sys::calls.GetConsoleMode(handle, &mode);
}

bool TakeTypedAhead(Watch&, std::uint8_t&) {
  return false;
}

}  // namespace platform::io
