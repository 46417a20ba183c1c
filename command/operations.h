// What the reading subcommands do, for parmpatch's subcommands and for
// parmdump's command line alike. Each returns the exit code, or ends the run
// (End, RefuseFile) after saying why. ShowImage is show.cpp's, beside the
// summary that it draws; the others are operations.cpp's.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command/inputs.h"
#include "command/run.h"
#include "profiles/firmware_profile.h"

namespace command {

// The image's settings as a patch control file, on standard output or into
// output (a Linux name; "-" or empty: standard output). A file that holds the
// password gets mode 0600.
// bank: of a file of two (kNoBank: none given).
int DumpImage(Run& run, std::string_view image, bool with_password, std::string_view output,
              int bank = kNoBank);

// One line per setting in which the images differ: 0 none, 1 some.
// across_releases: images of two releases are compared by setting name;
// otherwise they are refused (65).
int DiffImages(Run& run, std::string_view old_name, std::string_view new_name, bool across_releases,
               int bank = kNoBank);

enum class ShowForm : unsigned char { kSummary, kJson };
// The settings as interactive mode's summary shows them (the password as
// asterisks), or as one JSON object (the password only with_password).
int ShowImage(Run& run, std::string_view image, ShowForm form, bool with_password);

// The findings of each patch control file, read for the release given, or
// else for the one that a dump's first line names, or else for 1.22i: 0
// clean, 1 findings, 65 a line a patcher would refuse, 66 a file that cannot
// be read (the others are checked all the same).
int CheckFiles(Run& run, std::span<const std::string> names,
               const profiles::FirmwareProfile* release, bool for_patchers);

}  // namespace command
