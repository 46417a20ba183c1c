// What the Windows side of the signals adds to signals.h.
#pragma once

#include "platform/process/signals.h"

namespace platform::signals {

// Windows: the console's control events are the signals. Ctrl-C and
// Ctrl-Break are Ctrl-Break; closing the console window is a hang-up, logoff
// and shutdown end the run as SIGTERM does. Each is noted by the handler
// (which runs on a thread of its own) and wakes every wait (WakeEvent), also
// that for a read or write of a pipe or a device (an endless call, which runs
// on a thread of its own: io_windows.cpp): it reports EINTR, and the run ends
// through the program entry as on Linux. For the last three the system ends
// the process once the handler returns: the handler keeps it alive, for four
// seconds at most, until the main thread has ended the run (which ends the
// process), and only then, as a last resort, removes the unfinished output
// itself and puts the console's modes back.
inline constexpr int kHangUp = 1;
// The event that the handler sets: a wait on it ends when a signal is noted.
void* WakeEvent();
// The unfinished temporary file the handler removes as a last resort; empty:
// none. A copy is kept.
void SetEmergencyFile(const wchar_t* path);
// The console whose output mode the handler puts back as a last resort.
void SetEmergencyConsole(void* output, unsigned long mode);
void ClearEmergencyConsole();
// The console input whose mode the handler puts back as a last resort
// (screen mode).
void SetEmergencyInput(void* input, unsigned long mode);
void ClearEmergencyInput();

}  // namespace platform::signals
