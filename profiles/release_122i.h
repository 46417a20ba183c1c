/*
 * Describes firmware release 1.22i, the one with ZIEL and DIGI settings, as a compile-time
 * constant, which the build checks.
 */
#pragma once

#include "profiles/firmware_profile.h"

namespace profiles {

inline constexpr FirmwareProfile kRelease122i{
    .release = "1.22i",
    .program_name = "parmpatch-i",
    .banner =
        "***** Parameter Patch Program for Korvix 1.22i ****"
        "     "
        "(parmpatch version V3.2)",
    .default_image_name = "KX122I.BIN",
    .signon = "Korvix 1.22i by QX9ABC",
    .has_ziel_digi = true,
    .placement =
        {
            .myid = kMyidOffset,
            .alia = kAliaOffset,
            .ssid = kSsidOffset,
            .pwrd = kPwrdOffset,
            .ctxt = 19991,
            .qtxt = 20013,
            .cmdt = 20084,
            .ziel = 10686,
            .digi = 10693,
        },
};

// has_ziel_digi is true here, so the check does not look at the ziel and digi offsets; they must
// be right as written.
static_assert(IsWellFormed(kRelease122i));

}  // namespace profiles
