// Signals are never acted on inside the handler: the handler only notes the
// signal, and the program acts on it at its next key read or screen write, so
// that it unwinds to the program entry and restores the terminal.
#pragma once

namespace platform::signals {

// Catches SIGINT (Ctrl-Break), SIGTERM and SIGHUP, and ignores SIGPIPE so
// that a write to a closed pipe fails instead of killing the program.
void Install();
// The first signal caught and not yet acted on, or 0.
int Pending();
void Clear();
// For tests: as if the signal had arrived.
void Raise(int signal_number);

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
