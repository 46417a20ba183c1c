#include "platform/process/process.h"

#include <sys/prctl.h>

#include "platform/process/system_calls.h"

namespace platform {

void MakeUndumpable() {
  sys::calls.prctl(PR_SET_DUMPABLE, 0);
}

void TakeSystemArguments(int&, char**&) {}

}  // namespace platform
