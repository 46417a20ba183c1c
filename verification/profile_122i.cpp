// This test binary runs with release 1.22i.
#include "profiles/release_122i.h"
#include "verification/this_profile.h"

namespace testing_support {

const profiles::FirmwareProfile& ThisProfile() {
  return profiles::kRelease122i;
}

}  // namespace testing_support
