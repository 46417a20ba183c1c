/*
 * Sets up process-wide state by direct system calls, before other code opens files.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void PrepareProcess() {
  ::prctl(PR_SET_DUMPABLE, 0);
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
      int null = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
      // open takes the lowest free number, usually descriptor itself, which must then stay open.
      if (null >= 0 && null != descriptor) {
        ::dup2(null, descriptor);
        ::close(null);
      }
    }
  }
}

}  // namespace platform
