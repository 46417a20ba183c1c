// What the Windows platform's parts share: the handles behind the platform's
// descriptor numbers, the error numbers, and names as UTF-16.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace platform::windows {

// The platform's descriptors are small numbers, as on POSIX systems: 0, 1 and
// 2 stand for the standard handles, the others for the handles the platform
// opened itself.
inline constexpr int kMostDescriptors = 64;
// The handle behind a descriptor, or INVALID_HANDLE_VALUE.
HANDLE HandleOf(int descriptor);
// Takes an open handle: its descriptor, or -1 (and the handle is closed) when
// too many are open.
int AddHandle(HANDLE handle);

// The platform's error numbers: a Windows error that has a C library
// equivalent is given as that errno value (in the low 16 bits), so that
// messages read as they do on Linux; the Windows error code itself stands in
// the bits above, for the "Runtime error " line. A Windows error without an
// equivalent has only the code above.
int FromSystem(DWORD code);
int LastError();
// The Windows error code of an error number, or 0 when it has none.
DWORD SystemCode(int error);
// The errno part of an error number, or 0.
int ErrnoPart(int error);

// A name as UTF-16, NUL-terminated. The bytes are taken as UTF-8 when they
// are valid UTF-8, otherwise in the system's code page.
inline constexpr std::size_t kWideCapacity = 1024;
struct WideName {
  wchar_t chars[kWideCapacity];
  std::size_t size = 0;
};
bool ToWide(std::string_view bytes, WideName& wide);
// UTF-16 to UTF-8, at most capacity - 1 bytes and a NUL; the length.
std::size_t ToUtf8(const wchar_t* wide, int count, char* into, std::size_t capacity);

}  // namespace platform::windows

namespace platform::windows {
// Closes the handle behind a descriptor the platform opened: 0 or the error
// number.
int CloseDescriptor(int descriptor);
}  // namespace platform::windows
