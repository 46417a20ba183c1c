/*
 * Startup steps for the process, made through sys::calls; the descriptor check relies on going
 * upward from 0.
 */
#include "platform/process/process.h"

#include <fcntl.h>
#include <sys/prctl.h>

#include <cerrno>

#include "platform/process/system_calls.h"

namespace platform {

void MakeUndumpable() {
  sys::calls.prctl(PR_SET_DUMPABLE, 0);
}

void TakeSystemArguments(int&, char**&) {}

void OpenClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (sys::calls.fcntl(descriptor, F_GETFD, 0) == -1 && errno == EBADF) {
      int null = sys::calls.open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
      // With 0 open and 1 closed, open returns 1 itself: closing it would bring the gap back.
      if (null >= 0 && null != descriptor) {
        sys::calls.dup2(null, descriptor);
        sys::calls.close(null);
      }
    }
  }
}

}  // namespace platform
