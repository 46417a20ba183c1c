// Checking a patch control file before a flash: every line that the patcher
// would refuse, every line it would pass over although it looks like a
// setting, every setting given twice.
#pragma once

#include <string_view>

#include "dump/output.h"
#include "platform/files/files.h"
#include "profiles/firmware_profile.h"

namespace dump {

struct CheckFindings {
  int refused = 0;   // lines the patcher would refuse
  int mistyped = 0;  // lines that look mistyped
  int io_error = 0;  // a failed read: errno
  // Lines end in line feeds, and no carriage return ends one.
  bool line_feeds_alone = false;
};

// Reads the open file as the release's patcher reads it, once (it may be a
// pipe), and writes one line "NAME:LINE: finding" for each finding.
CheckFindings CheckPatchFile(platform::files::InputFile& file,
                             const profiles::FirmwareProfile& profile, std::string_view name,
                             Output& out);

}  // namespace dump
