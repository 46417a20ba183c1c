// Every release the core knows, for a program that works with images of
// either (the patchers each carry only their own).
#pragma once

#include <array>

#include "profiles/release_122e.h"
#include "profiles/release_122i.h"

namespace profiles {

inline constexpr std::array<const FirmwareProfile*, 2> kReleases{&kRelease122i, &kRelease122e};

}  // namespace profiles
