// This test binary runs with release 1.22i.
#include "profiles/release_122i.h"
#include "tests/support/this_profile.h"

namespace testing_support {

const profiles::FirmwareProfile& ThisProfile() {
  return profiles::kRelease122i;
}

}  // namespace testing_support
