#include "platform/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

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

volatile sig_atomic_t pending = 0;
volatile sig_atomic_t pending_from_terminal = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t continued = 0;
bool ending = false;

sigset_t handled;
sigset_t caught;  // handled and the crash signals
bool sets_made = false;
bool stop_ignored_at_start = false;
struct sigaction previous_action[_NSIG];

// What the crash handler undoes, armed once complete.
volatile sig_atomic_t file_armed = 0;
int file_directory = -1;
char file_name[NAME_MAX + 1];
volatile sig_atomic_t terminal_armed = 0;
int terminal_descriptor = -1;
struct termios terminal_settings;
char terminal_reset[64];
std::size_t terminal_reset_length = 0;

// A signal that the terminal driver sends for a key (Ctrl-C) comes from the
// kernel (SI_KERNEL), one from kill() from a process (SI_USER).
extern "C" void NoteSignal(int signal_number, siginfo_t* info, void*) {
  if (pending != 0) return;
  pending_from_terminal = info != nullptr && info->si_code == SI_KERNEL;
  pending = signal_number;
}

extern "C" void NoteJobControl(int signal_number) {
  if (signal_number == SIGTSTP) {
    stop_requested = 1;
  } else {
    continued = 1;
  }
}

// Only async-signal-safe calls here.
extern "C" void OnCrash(int signal_number, siginfo_t* info, void*) {
  int saved_errno = errno;
  if (file_armed) (void)::unlinkat(file_directory, file_name, 0);
  if (terminal_armed) {
    (void)::write(terminal_descriptor, terminal_reset, terminal_reset_length);
    (void)::tcsetattr(terminal_descriptor, TCSANOW, &terminal_settings);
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
    then = previous_action[signal_number];
  }
  (void)::sigaction(signal_number, &then, nullptr);
  if (sent) (void)::raise(signal_number);  // delivered when the handler returns
  errno = saved_errno;
}

bool IgnoredNow(int signal_number) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

void Catch(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting call returns at once
  ::sigaction(signal_number, &action, &previous_action[signal_number]);
  sigaddset(&handled, signal_number);
  sigaddset(&caught, signal_number);
}

// Installs the action, unless the signal was ignored when the program
// started: then it stays ignored. One call for each signal, the second only
// for an ignored one; Install holds the signals back meanwhile, and setting
// SIG_IGN again discards one that came in between.
bool CatchUnlessIgnored(int signal_number, const struct sigaction& action) {
  struct sigaction& previous = previous_action[signal_number];
  ::sigaction(signal_number, &action, &previous);
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) {
    ::sigaction(signal_number, &previous, nullptr);
    return false;
  }
  sigaddset(&caught, signal_number);
  return true;
}

void MakeSets() {
  if (sets_made) return;
  sigemptyset(&handled);
  sigemptyset(&caught);
  sets_made = true;
}

}  // namespace

void Install() {
  MakeSets();
  sigset_t everything;
  sigset_t before;
  sigfillset(&everything);
  ::pthread_sigmask(SIG_BLOCK, &everything, &before);
  stop_ignored_at_start = IgnoredNow(SIGTSTP);
  struct sigaction note {};
  note.sa_sigaction = NoteSignal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_SIGINFO;  // no SA_RESTART: a waiting call returns at once
  for (int signal_number : kEnding) {
    if (CatchUnlessIgnored(signal_number, note)) sigaddset(&handled, signal_number);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    if (CatchUnlessIgnored(signal_number, note)) sigaddset(&handled, signal_number);
  }
  struct sigaction crash {};
  crash.sa_sigaction = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_SIGINFO;
  for (int signal_number : kCrash) (void)CatchUnlessIgnored(signal_number, crash);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal_number : kIgnored) ::sigaction(signal_number, &ignore, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

int Pending() {
  return pending;
}

bool PendingFromTerminal() {
  return pending != 0 && pending_from_terminal != 0;
}

void Clear() {
  pending = 0;
  pending_from_terminal = 0;
  stop_requested = 0;
  continued = 0;
  ending = false;
}

void MarkEnding() {
  ending = true;
}

bool Ending() {
  return ending;
}

void ClearEnding() {
  ending = false;
}

bool Interrupted() {
  return pending != 0 || ending;
}

void Raise(int signal_number) {
  NoteSignal(signal_number, nullptr, nullptr);
}

const sigset_t& Handled() {
  MakeSets();
  return handled;
}

void CatchJobControl() {
  MakeSets();
  if (sigismember(&handled, SIGCONT)) return;
  if (!stop_ignored_at_start && !IgnoredNow(SIGTSTP)) Catch(SIGTSTP, NoteJobControl);
  Catch(SIGCONT, NoteJobControl);
}

bool JobControlNoted() {
  return stop_requested != 0 || continued != 0;
}

bool TakeStopRequest() {
  if (stop_requested == 0) return false;
  stop_requested = 0;
  return true;
}

bool TakeContinued() {
  if (continued == 0) return false;
  continued = 0;
  return true;
}

void StopProcess() {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &by_default, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t before;
  ::pthread_sigmask(SIG_UNBLOCK, &stop, &before);
  ::raise(SIGTSTP);  // the process stops here until SIGCONT
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

HeldBack::HeldBack() {
  MakeSets();
  ::pthread_sigmask(SIG_BLOCK, &caught, &before_);
}

HeldBack::~HeldBack() {
  ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void SetEmergencyFile(int directory, std::string_view name) {
  file_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::size_t length = name.size() < NAME_MAX ? name.size() : NAME_MAX;
  std::memcpy(file_name, name.data(), length);
  file_name[length] = '\0';
  file_directory = directory;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  file_armed = 1;
}

void ClearEmergencyFile() {
  file_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void SetEmergencyTerminal(int descriptor, const termios& settings, std::string_view reset_bytes) {
  terminal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminal_descriptor = descriptor;
  terminal_settings = settings;
  terminal_reset_length =
      reset_bytes.size() < sizeof terminal_reset ? reset_bytes.size() : sizeof terminal_reset;
  std::memcpy(terminal_reset, reset_bytes.data(), terminal_reset_length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  terminal_armed = 1;
}

void ClearEmergencyTerminal() {
  terminal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace platform::signals

namespace platform::signals {
namespace {

volatile sig_atomic_t resized = 0;

extern "C" void NoteResize(int) {
  resized = 1;
}

}  // namespace

void WatchResize() {
  struct sigaction action {};
  action.sa_handler = NoteResize;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on; ppoll is never restarted, so the key wait wakes.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

bool ResizePending() {
  return resized != 0;
}

bool TakeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

}  // namespace platform::signals
