// The settings in which two images differ, one line each, in the order of
// the dump. Bytes outside the settings are not compared. Images of two
// releases are compared by setting name: a setting that one release does not
// have (ZIEL, DIGI) is shown as held by the other only.
#pragma once

#include "command/dump.h"

namespace diff {

struct ImageOfRelease {
  const image::FirmwareImage& image;
  const profiles::FirmwareProfile& profile;
};

dump::DumpText DiffSettings(const ImageOfRelease& old_image, const ImageOfRelease& new_image);

}  // namespace diff
