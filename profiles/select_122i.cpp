// parmpatch-i is built for firmware release 1.22i.
#include "profiles/release_122i.h"

namespace profiles {
const FirmwareProfile& ActiveProfile() {
  return kRelease122i;
}
}  // namespace profiles
