#pragma once

#include "profiles/firmware_profile.h"

namespace profiles {

inline constexpr FirmwareProfile kRelease122e{
    .release = "1.22e",
    .banner =
        "***** Parameter Patch Program for Korvix 1.22e ****"
        "     "
        "(parmpatch version V3.2)",
    .default_image_name = "KX122E.BIN",
    .signon = "Korvix 1.22e by QX9ABC",
    .ctxt_offset = 19832,
    .qtxt_offset = 19854,
    .cmdt_offset = 19942,
    .has_ziel_digi = false,
    .ziel_offset = 0,
    .digi_offset = 0,
};

static_assert(kRelease122e.banner.size() == 80);
static_assert(kRelease122e.banner.substr(56) == kVersionNote);
static_assert(kRelease122e.signon.size() == 22);

}  // namespace profiles
