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
#pragma once

#include <signal.h>
#if !defined(_WIN32)
#include <termios.h>
#endif

#include <string_view>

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

#if defined(_WIN32)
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
// Holds back the handler's last-resort clean-up for its lifetime: for the
// few calls that it must not come between (creating a temporary file and
// arming its removal). The handler then waits for the lock, so it finds the
// file armed.
class HeldBack {
 public:
  HeldBack();
  ~HeldBack();
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;
};
// The unfinished temporary file the handler removes as a last resort; empty:
// none. A copy is kept.
void SetEmergencyFile(const wchar_t* path);
void ClearEmergencyFile();
// The console whose output mode the handler puts back as a last resort.
void SetEmergencyConsole(void* output, unsigned long mode);
void ClearEmergencyConsole();
// The console input whose mode the handler puts back as a last resort
// (screen mode).
void SetEmergencyInput(void* input, unsigned long mode);
void ClearEmergencyInput();

}  // namespace platform::signals
#else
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

// Holds back every caught signal for its lifetime: for the few calls that a
// crash handler must not come between (creating a temporary file and
// arming its removal).
class HeldBack {
 public:
  HeldBack();
  ~HeldBack();
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;

 private:
  sigset_t before_;
};

// What the crash handler undoes. The file is an unfinished temporary file,
// removed with unlinkat; the terminal gets its settings back and the bytes
// that reset its attributes. Both are copied.
void SetEmergencyFile(int directory, std::string_view name);
void ClearEmergencyFile();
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
#endif
