#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/process/signals_posix.h"
#include "platform/process/system_calls.h"

namespace platform::signals {
namespace {

// The signals whose default action ends the process and that can be answered
// by unwinding, besides the real-time ones.
constexpr int kEnding[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR};
// A crash: the program cannot go on from where it was.
constexpr int kCrash[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
// Ignored, so that the operation fails instead of the process ending.
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};

// What the handlers note, and all that a handler writes.
struct Noted {
  volatile sig_atomic_t pending = 0;  // the first ending signal, or 0
  // The terminal driver sent it, for a key typed at the terminal (Ctrl-C).
  volatile sig_atomic_t pending_from_terminal = 0;
  volatile sig_atomic_t stop_requested = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t resized = 0;
  // What the crash handler undoes is armed once it is complete.
  volatile sig_atomic_t file_armed = 0;
  volatile sig_atomic_t terminal_armed = 0;
};
Noted noted;

// The rest: the signals handled, what was there before, and what the crash
// handler undoes (written only while its flag is down).
struct State {
  bool ending = false;
  sigset_t handled;
  sigset_t caught;  // handled and the crash signals
  bool sets_made = false;
  bool stop_ignored_at_start = false;
  struct sigaction previous_action[_NSIG];
  int file_directory = -1;
  char file_name[NAME_MAX + 1];
  int terminal_descriptor = -1;
  struct termios terminal_settings;
  char terminal_reset[64];
  std::size_t terminal_reset_length = 0;
  // HeldBack: how many are held, and the mask before the first.
  int held_back = 0;
  sigset_t before_held_back;
};
State state;

// A signal that the terminal driver sends for a key (Ctrl-C) comes from the
// kernel (SI_KERNEL), one from kill() from a process (SI_USER).
extern "C" void NoteSignal(int signal_number, siginfo_t* info, void*) {
  if (noted.pending != 0) return;
  noted.pending_from_terminal = info != nullptr && info->si_code == SI_KERNEL;
  noted.pending = signal_number;
}

extern "C" void NoteJobControl(int signal_number) {
  if (signal_number == SIGTSTP) {
    noted.stop_requested = 1;
  } else {
    noted.continued = 1;
  }
}

// Only async-signal-safe calls here.
extern "C" void OnCrash(int signal_number, siginfo_t* info, void*) {
  int saved_errno = errno;
  if (noted.file_armed) (void)sys::calls.unlinkat(state.file_directory, state.file_name, 0);
  if (noted.terminal_armed) {
    // Should the reset not be written, there is nothing a crash handler can
    // do about it; the terminal's settings are put back all the same.
    (void)sys::calls.write(state.terminal_descriptor, state.terminal_reset,
                           state.terminal_reset_length);
    (void)sys::calls.tcsetattr(state.terminal_descriptor, TCSANOW, &state.terminal_settings);
  }
  // Sent by another process (or by abort): ended by the default action at
  // once. A real fault happens again when the handler returns, and meets the
  // action found at start (the default, or a sanitizer's report).
  bool sent = info == nullptr || info->si_code <= 0;
  struct sigaction then {};
  if (sent) {
    then.sa_handler = SIG_DFL;
    sigemptyset(&then.sa_mask);
  } else {
    then = state.previous_action[signal_number];
  }
  (void)sys::calls.sigaction(signal_number, &then, nullptr);
  if (sent) (void)sys::calls.raise(signal_number);  // delivered when the handler returns
  errno = saved_errno;
}

bool IgnoredNow(int signal_number) {
  struct sigaction current {};
  sys::calls.sigaction(signal_number, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

void Catch(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting call returns at once
  sys::calls.sigaction(signal_number, &action, &state.previous_action[signal_number]);
  sigaddset(&state.handled, signal_number);
  sigaddset(&state.caught, signal_number);
}

// Installs the action, unless the signal was ignored when the program
// started: then it stays ignored. One call for each signal, the second only
// for an ignored one; Install holds the signals back meanwhile, and setting
// SIG_IGN again discards one that came in between.
bool CatchUnlessIgnored(int signal_number, const struct sigaction& action) {
  struct sigaction& previous = state.previous_action[signal_number];
  sys::calls.sigaction(signal_number, &action, &previous);
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) {
    sys::calls.sigaction(signal_number, &previous, nullptr);
    return false;
  }
  sigaddset(&state.caught, signal_number);
  return true;
}

void MakeSets() {
  if (state.sets_made) return;
  sigemptyset(&state.handled);
  sigemptyset(&state.caught);
  state.sets_made = true;
}

// A write into a pipe that nobody reads, or past the limit of a file's
// size, fails instead of ending the process.
void IgnoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal_number : kIgnored) sys::calls.sigaction(signal_number, &ignore, nullptr);
}

}  // namespace

void Install() {
  MakeSets();
  sigset_t everything;
  sigset_t before;
  sigfillset(&everything);
  sys::calls.pthread_sigmask(SIG_BLOCK, &everything, &before);
  state.stop_ignored_at_start = IgnoredNow(SIGTSTP);
  struct sigaction note {};
  note.sa_sigaction = NoteSignal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_SIGINFO;  // no SA_RESTART: a waiting call returns at once
  for (int signal_number : kEnding) {
    if (CatchUnlessIgnored(signal_number, note)) sigaddset(&state.handled, signal_number);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    if (CatchUnlessIgnored(signal_number, note)) sigaddset(&state.handled, signal_number);
  }
  struct sigaction crash {};
  crash.sa_sigaction = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_SIGINFO;
  for (int signal_number : kCrash) (void)CatchUnlessIgnored(signal_number, crash);
  IgnoreWriteSignals();
  sys::calls.pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void InstallForAText() {
  IgnoreWriteSignals();
}

int Pending() {
  return noted.pending;
}

int TakeEnding() {
  int signal_number = noted.pending;
  if (signal_number == 0) return 0;
  Clear();
  MarkEnding();
  return signal_number;
}

bool PendingFromTerminal() {
  return noted.pending != 0 && noted.pending_from_terminal != 0;
}

void Clear() {
  noted.pending = 0;
  noted.pending_from_terminal = 0;
  noted.stop_requested = 0;
  noted.continued = 0;
  state.ending = false;
}

void MarkEnding() {
  state.ending = true;
}

bool Ending() {
  return state.ending;
}

void ClearEnding() {
  state.ending = false;
}

bool Interrupted() {
  return noted.pending != 0 || state.ending;
}

void Raise(int signal_number) {
  NoteSignal(signal_number, nullptr, nullptr);
}

const sigset_t& Handled() {
  MakeSets();
  return state.handled;
}

void CatchJobControl() {
  MakeSets();
  if (sigismember(&state.handled, SIGCONT)) return;
  if (!state.stop_ignored_at_start && !IgnoredNow(SIGTSTP)) Catch(SIGTSTP, NoteJobControl);
  Catch(SIGCONT, NoteJobControl);
}

bool JobControlNoted() {
  return noted.stop_requested != 0 || noted.continued != 0;
}

bool TakeStopRequest() {
  if (noted.stop_requested == 0) return false;
  noted.stop_requested = 0;
  return true;
}

bool TakeContinued() {
  if (noted.continued == 0) return false;
  noted.continued = 0;
  return true;
}

void StopProcess() {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  struct sigaction ours {};
  sys::calls.sigaction(SIGTSTP, &by_default, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t before;
  sys::calls.pthread_sigmask(SIG_UNBLOCK, &stop, &before);
  sys::calls.raise(SIGTSTP);  // the process stops here until SIGCONT
  sys::calls.pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sys::calls.sigaction(SIGTSTP, &ours, nullptr);
}

HeldBack::HeldBack() {
  if (state.held_back++ > 0) return;
  MakeSets();
  sys::calls.pthread_sigmask(SIG_BLOCK, &state.caught, &state.before_held_back);
}

HeldBack::~HeldBack() {
  if (--state.held_back > 0) return;
  sys::calls.pthread_sigmask(SIG_SETMASK, &state.before_held_back, nullptr);
}

void SetEmergencyFile(int directory, std::string_view name) {
  noted.file_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::size_t length = name.size() < NAME_MAX ? name.size() : NAME_MAX;
  std::memcpy(state.file_name, name.data(), length);
  state.file_name[length] = '\0';
  state.file_directory = directory;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  noted.file_armed = 1;
}

void ClearEmergencyFile() {
  noted.file_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void SetEmergencyTerminal(int descriptor, const termios& settings, std::string_view reset_bytes) {
  noted.terminal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  state.terminal_descriptor = descriptor;
  state.terminal_settings = settings;
  state.terminal_reset_length = reset_bytes.size() < sizeof state.terminal_reset
                                    ? reset_bytes.size()
                                    : sizeof state.terminal_reset;
  std::memcpy(state.terminal_reset, reset_bytes.data(), state.terminal_reset_length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  noted.terminal_armed = 1;
}

void ClearEmergencyTerminal() {
  noted.terminal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace platform::signals

namespace platform::signals {
namespace {

extern "C" void NoteResize(int) {
  noted.resized = 1;
}

}  // namespace

void WatchResize() {
  struct sigaction action {};
  action.sa_handler = NoteResize;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on; ppoll is never restarted, so the key wait wakes.
  action.sa_flags = SA_RESTART;
  sys::calls.sigaction(SIGWINCH, &action, nullptr);
}

bool ResizePending() {
  return noted.resized != 0;
}

bool TakeResize() {
  if (noted.resized == 0) return false;
  noted.resized = 0;
  return true;
}

}  // namespace platform::signals
