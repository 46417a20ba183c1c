// The status area: screen lines 24 and 25, where the questions and the
// progress lines of interactive mode are written.
#pragma once

#include "driver/state.h"

namespace driver {

// Interactive mode: clears lines 25 and 24 and leaves the cursor at column 1
// of line 24. Automatic mode: does nothing.
void ClearStatusLines(const ProgramState& state);

}  // namespace driver
