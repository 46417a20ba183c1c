// What the Windows terminal gives the keyboard.
#pragma once

namespace platform::terminal {

// The console's input handle while in screen mode (INVALID_HANDLE_VALUE
// otherwise): the keyboard reads it.
void* InputHandle();

}  // namespace platform::terminal
