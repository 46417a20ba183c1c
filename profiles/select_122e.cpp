// parmpatch-e is built for firmware release 1.22e.
#include "profiles/release_122e.h"

namespace profiles {
const FirmwareProfile& ActiveProfile() {
  return kRelease122e;
}
}  // namespace profiles
