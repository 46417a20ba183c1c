#include <windows.h>

#include "platform/process/process.h"
#include "platform/process/system_calls_windows.h"

namespace platform {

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
