// The settings summary of interactive mode, on screen lines 3 to 22: the
// identity line, the 33 parameters, the password as asterisks beside the
// flags of parameter 30, the texts and, in release 1.22i, ZIEL and DIGI.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace patchfile {

void ShowSummary();

// The set bits of a flag word in ascending order, each after one blank.
using FlagList = platform::FixedText<38>;
FlagList FlagListOf(std::uint16_t flags);
// How many characters of the list stand on the first flag line.
std::size_t FlagSplitPoint(const FlagList& list);

}  // namespace patchfile
