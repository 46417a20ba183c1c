// What the POSIX side of the signals adds to signals.h.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

#include "platform/process/signals.h"

namespace platform::signals {

// The signals that have a handler: blocked around the check that comes
// before a wait, so that one arriving in between cannot be missed.
const sigset_t& Handled();

// Interactive mode: SIGTSTP and SIGCONT are caught from now on (unless
// SIGTSTP was ignored at start).
void CatchJobControl();
// A SIGTSTP or a SIGCONT that has come and not yet been taken.
bool JobControlNoted();
bool TakeStopRequest();
bool TakeContinued();
// Stops the process as SIGTSTP does by default; returns once it is
// continued. In an orphaned process group the kernel does not stop it, and
// this returns at once.
void StopProcess();

// What the crash handler undoes. The file is an unfinished temporary file,
// removed with unlinkat; the terminal gets its settings back and the bytes
// that reset its attributes. Both are copied.
void SetEmergencyFile(int directory, std::string_view name);
void SetEmergencyTerminal(int descriptor, const termios& settings, std::string_view reset_bytes);
void ClearEmergencyTerminal();

}  // namespace platform::signals

// A change of the terminal's size (SIGWINCH), noted apart from the signals
// that end the program: the screen drawing acts on it.
namespace platform::signals {

// Catches SIGWINCH; other system calls go on after it, the key wait wakes.
void WatchResize();
bool ResizePending();
// True once for each noted resize (or several that came together).
bool TakeResize();

}  // namespace platform::signals
