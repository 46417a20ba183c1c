// This test binary runs with release 1.22e.
#include "profiles/release_122e.h"
#include "verification/this_profile.h"

namespace testing_support {

const profiles::FirmwareProfile& ThisProfile() {
  return profiles::kRelease122e;
}

}  // namespace testing_support
