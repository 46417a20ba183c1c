// Checking a patch control file before a flash: its findings (see
// command/findings.h) written as lines "NAME:LINE: finding"; and, for the
// patchers, the settings that they write whether a line sets them or not.
// parmdump --check keeps its own words and finds what it always found.
#pragma once

#include <string_view>

#include "command/output.h"
#include "platform/files/files.h"
#include "profiles/firmware_profile.h"

namespace check {

struct CheckFindings {
  int refused = 0;   // lines the patcher would refuse
  int mistyped = 0;  // lines that look mistyped, and the findings about the whole file
  int io_error = 0;  // a failed read: errno
};

struct CheckRequest {
  const profiles::FirmwareProfile& profile;  // the release the file is read for
  std::string_view name;                     // as the findings show it
  // Also name SSID, ZIEL and DIGI when no line sets them: the patchers write
  // SSID 0, ZIEL4-0 and DIGI1-0 there.
  bool for_patchers = false;
  // parmpatch check: every finding. parmdump --check (false) finds what it
  // always found, in its words, and notes a file whose lines end in line
  // feeds alone.
  bool file_findings = true;
};

// "NAME:LINE: finding", or "NAME: finding" (line 0) for the file as a whole.
void WriteFinding(output::Output& out, std::string_view name, unsigned line_number,
                  std::string_view finding);

// Reads the open file once, as the release's patcher reads it, and writes one
// line "NAME:LINE: finding" (or "NAME: finding" for the whole file) for each
// finding.
CheckFindings CheckPatchFile(platform::files::InputFile& file, const CheckRequest& request,
                             output::Output& out);

}  // namespace check
