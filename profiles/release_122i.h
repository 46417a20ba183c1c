#pragma once

#include "profiles/firmware_profile.h"

namespace profiles {

inline constexpr FirmwareProfile kRelease122i{
    .release = "1.22i",
    .banner =
        "***** Parameter Patch Program for Korvix 1.22i ****"
        "     "
        "(parmpatch version V3.2)",
    .default_image_name = "KX122I.BIN",
    .signon = "Korvix 1.22i by QX9ABC",
    .ctxt_offset = 19991,
    .qtxt_offset = 20013,
    .cmdt_offset = 20084,
    .has_ziel_digi = true,
    .ziel_offset = 10686,
    .digi_offset = 10693,
};

static_assert(kRelease122i.banner.size() == 80);
static_assert(kRelease122i.banner.substr(56) == kVersionNote);
static_assert(kRelease122i.signon.size() == 22);

}  // namespace profiles
