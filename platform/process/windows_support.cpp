/*
 * Maps small descriptor numbers to Win32 handles through one static table, packs Windows error
 * codes and errno values into single ints, and converts names between UTF-8 and UTF-16. AddHandle
 * fills a table slot, HandleOf reads it and CloseDescriptor empties it, after which the number can
 * be given out again. A failed call's code goes through LastError and FromSystem; SystemCode and
 * ErrnoPart take the result apart.
 */
#include "platform/process/windows_support.h"

#include <cerrno>

#include "platform/process/system_calls_windows.h"

namespace platform::windows {
namespace {

// The handles the platform opened, by descriptor (0 to 2 unused here).
HANDLE opened[kMostDescriptors];
bool opened_initialised = false;

// INVALID_HANDLE_VALUE marks a free slot, and static zeroes are not that value, so the table must
// be filled before its first use.
void InitialiseOpened() {
  if (opened_initialised) return;
  for (HANDLE& handle : opened) handle = INVALID_HANDLE_VALUE;
  opened_initialised = true;
}

// Not named by mingw-w64's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

int ErrnoFor(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_MEDIA_CHANGED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      return ENODEV;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return 0;
  }
}

}  // namespace

HANDLE HandleOf(int descriptor) {
  switch (descriptor) {
    case 0:
      return sys::calls.GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return sys::calls.GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return sys::calls.GetStdHandle(STD_ERROR_HANDLE);
    default:
      break;
  }
  InitialiseOpened();
  if (descriptor < 3 || descriptor >= kMostDescriptors) return INVALID_HANDLE_VALUE;
  return opened[descriptor];
}

// Gives the lowest free number from 3 up. The handle must be valid: INVALID_HANDLE_VALUE would
// leave its slot counted as free.
int AddHandle(HANDLE handle) {
  InitialiseOpened();
  for (int descriptor = 3; descriptor < kMostDescriptors; ++descriptor) {
    if (opened[descriptor] == INVALID_HANDLE_VALUE) {
      opened[descriptor] = handle;
      return descriptor;
    }
  }
  sys::calls.CloseHandle(handle);
  return -1;
}

// Closes a descriptor's handle (io::Descriptor); 0 or the error number.
int CloseDescriptor(int descriptor) {
  InitialiseOpened();
  // The standard handles stay open, and this counts as success.
  if (descriptor < 3 || descriptor >= kMostDescriptors) return 0;
  HANDLE handle = opened[descriptor];
  // Emptied before the close, so the number is free even if CloseHandle fails, and a second close
  // gives EBADF.
  opened[descriptor] = INVALID_HANDLE_VALUE;
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  return sys::calls.CloseHandle(handle) ? 0 : LastError();
}

int FromSystem(DWORD code) {
  // Otherwise a failure without a code would become 0, which means success.
  if (code == 0) code = ERROR_GEN_FAILURE;
  // ERROR_ACCESS_DENIED (5) with EACCES (13) gives 5 * 65536 + 13 = 327693. The 15-bit mask keeps
  // the result from going negative.
  return ErrnoFor(code) | static_cast<int>((code & 0x7FFF) << 16);
}

int LastError() {
  return FromSystem(sys::calls.GetLastError());
}

DWORD SystemCode(int error) {
  return static_cast<DWORD>(error) >> 16;
}

int ErrnoPart(int error) {
  return error & 0xFFFF;
}

bool ToWide(std::string_view bytes, WideName& wide) {
  wide.size = 0;
  wide.chars[0] = L'\0';
  if (bytes.empty()) return true;
  if (bytes.size() >= kWideCapacity) return false;
  const int size = static_cast<int>(bytes.size());
  int count = sys::calls.MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size,
                                             wide.chars, static_cast<int>(kWideCapacity - 1));
  // Malformed UTF-8 fails the strict first call and lands here.
  if (count <= 0) {
    count = sys::calls.MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.chars,
                                           static_cast<int>(kWideCapacity - 1));
  }
  if (count <= 0) return false;
  wide.size = static_cast<std::size_t>(count);
  // Given an explicit size, the conversion adds no NUL itself.
  wide.chars[wide.size] = L'\0';
  return true;
}

// Capacity must be at least 1. Text that does not fit gives an empty result, not a shortened one.
std::size_t ToUtf8(const wchar_t* wide, int count, char* into, std::size_t capacity) {
  int got = sys::calls.WideCharToMultiByte(CP_UTF8, 0, wide, count, into,
                                           static_cast<int>(capacity - 1), nullptr, nullptr);
  std::size_t size = got > 0 ? static_cast<std::size_t>(got) : 0;
  into[size] = '\0';
  return size;
}

}  // namespace platform::windows
