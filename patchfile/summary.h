// The settings summary of interactive mode, written on the console from line
// 3: the identity line, the 33 parameters, the password as asterisks beside
// the flags of parameter 30, the texts and, in release 1.22i, ZIEL and DIGI.
#pragma once

#include <cstdint>
#include <string_view>

#include "image/failures.h"
#include "image/settings.h"
#include "platform/text/fixed_text.h"
#include "profiles/firmware_profile.h"

namespace patchfile {

// Writes the summary. The first failed write ends it and is reported.
image::IoResult ShowSummary(const image::Settings& settings,
                            const profiles::FirmwareProfile& profile);

// The set bits of a flag word in ascending order, each after one blank.
using FlagList = platform::FixedText<38>;
FlagList FlagListOf(std::uint16_t flags);
// How many characters of the list stand on the first flag line.
std::size_t FlagSplitPoint(const FlagList& list);

// The shown form of CTXT, QTXT and CMDT: the stored text up to its first zero
// byte; a text without one (never set) shows as empty.
std::string_view ShownText(std::string_view stored);

}  // namespace patchfile
