// The settings in which two images of one release differ, one line each, in
// the order of the dump. Bytes outside the settings are not compared.
#pragma once

#include "command/dump.h"

namespace dump {

DumpText DiffSettings(const image::FirmwareImage& old_image, const image::FirmwareImage& new_image,
                      const profiles::FirmwareProfile& profile);

}  // namespace dump
