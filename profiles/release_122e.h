/*
 * Describes firmware release 1.22e as a compile-time constant, which the build checks.
 */
#pragma once

#include "profiles/firmware_profile.h"

namespace profiles {

inline constexpr FirmwareProfile kRelease122e{
    .release = "1.22e",
    .program_name = "parmpatch-e",
    .banner =
        "***** Parameter Patch Program for Korvix 1.22e ****"
        "     "
        "(parmpatch version V3.2)",
    .default_image_name = "KX122E.BIN",
    .signon = "Korvix 1.22e by QX9ABC",
    .has_ziel_digi = false,
    .placement =
        {
            .myid = kMyidOffset,
            .alia = kAliaOffset,
            .ssid = kSsidOffset,
            .pwrd = kPwrdOffset,
            .ctxt = 19832,
            .qtxt = 19854,
            .cmdt = 19942,
            .ziel = 0,
            .digi = 0,
        },
};

// Stops the build if an edit breaks a fixed length, such as the banner's 51 + 5 + 24 = 80
// characters or the signon's 22.
static_assert(IsWellFormed(kRelease122e));

}  // namespace profiles
