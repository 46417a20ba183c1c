// Checking a patch control file before a flash: every line that the patcher
// would refuse, every line it would pass over although it looks like a
// setting, every setting given twice.
#pragma once

#include <string_view>

#include "command/output.h"
#include "platform/files.h"
#include "profiles/firmware_profile.h"

namespace dump {

struct CheckFindings {
  int refused = 0;   // lines the patcher would refuse
  int mistyped = 0;  // lines that look mistyped
  int io_error = 0;  // a failed read: errno
};

// Reads the open file as the release's patcher reads it and writes one line
// "NAME:LINE: finding" for each finding.
CheckFindings CheckPatchFile(platform::files::InputFile& file,
                             const profiles::FirmwareProfile& profile, std::string_view name,
                             Output& out);

// Whether the file has lines but no carriage return at all: its lines end in
// line feeds alone. Reads the open file to its end (or its first Ctrl-Z).
int EndsLinesInLineFeedsAlone(platform::files::InputFile& file, bool& line_feeds_alone);

}  // namespace dump
