#include <windows.h>

#include <cstddef>

#include "platform/process/process.h"
#include "platform/process/system_calls_windows.h"

namespace platform {
namespace {

// The longest command line Windows passes is 32767 UTF-16 units; each gives
// at most three bytes of UTF-8.
struct SystemArguments {
  char bytes[3 * 32768 + 1];
  char* pointers[16384 + 1];
};
SystemArguments system_arguments;

}  // namespace

void TakeSystemArguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = sys::calls.WideArguments(&count);
  if (wide == nullptr || count <= 0 || count >= 16384) return;
  SystemArguments& taken = system_arguments;
  std::size_t used = 0;
  for (int i = 0; i < count; ++i) {
    int size = sys::calls.WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, taken.bytes + used,
                                              static_cast<int>(sizeof taken.bytes - used), nullptr,
                                              nullptr);
    if (size <= 0) return;  // the C library's arguments stay
    taken.pointers[i] = taken.bytes + used;
    used += static_cast<std::size_t>(size);
  }
  taken.pointers[count] = nullptr;
  argc = count;
  argv = taken.pointers;
}

// No error report (with the process's memory, the node's password in it) is
// offered after a crash, and a failing device fails the operation at once,
// without a box asking the user.
void MakeUndumpable() {
  sys::calls.SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// Windows hands out no standard handle to a file the program opens: a
// closed one stays closed, and what would go there is lost.
void OpenClosedStandardDescriptors() {}

}  // namespace platform
