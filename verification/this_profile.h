// The release a test binary is built for: test binaries that run once per
// release link one of profile_122i.cpp and profile_122e.cpp.
#pragma once

#include "profiles/firmware_profile.h"

namespace testing_support {

const profiles::FirmwareProfile& ThisProfile();

}  // namespace testing_support
