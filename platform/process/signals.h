// Signals. A signal that ends the program is never acted on inside its
// handler: the handler only notes it, every wait of the program wakes up and
// reports EINTR, and the program acts on it at its next wait, key read or
// screen write, so that it unwinds to the program entry, removes an unfinished
// output and restores the terminal.
//
// What each signal does:
// - every signal whose default action ends the process (SIGHUP, SIGINT,
//   SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
//   SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR and the real-time signals) is noted;
//   the run ends with 128 + the signal (Ctrl-C, SIGINT: "^C" and 255);
// - a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT, also
//   when another process sends one) cannot be unwound: the handler removes the
//   unfinished output and restores the terminal with the few calls that are
//   safe there, and the process then ends by the signal;
// - SIGPIPE and SIGXFSZ are ignored, so that the write fails (EPIPE, EFBIG)
//   and the run ends with its "Runtime error " line;
// - SIGTSTP and SIGCONT are caught only in interactive mode (CatchJobControl):
//   the program restores the terminal and stops, and when continued goes back
//   to raw mode and draws the screen again;
// - a signal that was ignored when the program started stays ignored.
//
// What only one side has stands in its own header: signals_posix.h (job
// control, the crash handler's undoing, resizes) and signals_windows.h (the
// console's control events).
#pragma once

#include <signal.h>

namespace platform::signals {

// Ctrl-C, read as a key or sent: the run ends with "^C" and 255.
inline constexpr int kCtrlBreak = SIGINT;
// A write into a pipe that nobody reads any more: a reader of standard
// output that ended early (head) ends the program as this signal does.
#if defined(_WIN32)
inline constexpr int kBrokenPipe = 13;  // SIGPIPE's number on Linux: the same exit code
#else
inline constexpr int kBrokenPipe = SIGPIPE;
#endif

void Install();
// For a run that writes one text and has nothing to undo (--version), only
// what its write needs: on Linux SIGPIPE and SIGXFSZ ignored, as Install
// ignores them, so that its write fails as any run's does, while every
// other signal keeps its default action; on Windows all of Install.
void InstallForAText();
// The first ending signal caught and not yet acted on, or 0.
int Pending();
// The pending signal was sent by the terminal driver for a key typed at the
// controlling terminal (Ctrl-C in cooked mode), not by a process.
bool PendingFromTerminal();
// The run ends on the noted signal: returns it (0 when none is noted),
// forgets the noted signals and marks the run as ending (MarkEnding).
int TakeEnding();
// Forgets every noted signal, and that the run is ending.
void Clear();
// The run ends on a signal that has been acted on: from now on no wait
// begins (the clean-up writes only what can be written at once), until
// ClearEnding at the start of the next run.
void MarkEnding();
bool Ending();
void ClearEnding();
// A noted signal or the run's end on one: what makes waits return EINTR.
bool Interrupted();
// As if the signal had arrived (Ctrl-C read as a key; tests).
void Raise(int signal_number);

// Holds back the last-resort clean-up of a signal's handler for its
// lifetime, for the few calls that it must not come between (creating a
// temporary file and arming its removal): on Linux every caught signal is
// blocked meanwhile; on Windows the console's control handler waits, so it
// finds the file armed. One inside another holds until the outer one goes.
class HeldBack {
 public:
  HeldBack();
  ~HeldBack();
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;
};

// The unfinished temporary file that a signal's last-resort clean-up no
// longer removes: it is finished, or removed already.
void ClearEmergencyFile();

}  // namespace platform::signals
