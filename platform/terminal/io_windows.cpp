// Descriptors on Windows: small numbers standing for handles
// (windows_support.h). Reads and writes go to the handle as they are; a
// noted signal (a console control event) ends an operation before it
// starts, and one of a pipe or a device, which may wait without end, is an
// endless call (signals.h) while it runs.
#include <cerrno>

#include "platform/process/signals.h"
#include "platform/process/system_calls_windows.h"
#include "platform/process/windows_support.h"
#include "platform/terminal/io.h"

namespace platform::io {
namespace {

// At most this much in one ReadFile or WriteFile.
constexpr std::size_t kMostAtOnce = 1 << 20;

}  // namespace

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
  bool endless = sys::calls.GetFileType(handle) != FILE_TYPE_DISK;
  if (endless && !signals::BeginEndlessCall()) return EINTR;
  BOOL read = sys::calls.ReadFile(handle, buffer, wanted, &count, nullptr);
  DWORD code = read ? 0 : sys::calls.GetLastError();
  if (endless) signals::EndEndlessCall();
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
    if (endless && !signals::BeginEndlessCall()) return EINTR;
    BOOL wrote =
        sys::calls.WriteFile(handle, bytes.data(), static_cast<DWORD>(chunk), &written, nullptr);
    int error = wrote ? 0 : windows::LastError();
    if (endless) signals::EndEndlessCall();
    if (!wrote) return error;
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(written);
  }
  return 0;
}

// Keys typed during a wait are the console's own to keep: its input buffer
// holds them for the next key read.
void WatchInput(Watch& watch, int descriptor) {
  watch.watched = descriptor;
}

bool TakeTypedAhead(Watch&, std::uint8_t&) {
  return false;
}

}  // namespace platform::io
