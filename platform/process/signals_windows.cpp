// Signals on Windows: the console's control events (see signals.h).
#include "platform/process/signals_windows.h"

#include <cstring>

#include "platform/process/system_calls_windows.h"

namespace platform::signals {
namespace {

// What the handler notes, apart from the rest: it runs on a thread of its own.
struct Noted {
  volatile LONG pending = 0;  // the first ending signal not yet acted on
  volatile LONG ending = 0;
  volatile LONG from_console = 0;  // the pending Ctrl-Break is the console's event
};
Noted noted;

struct State {
  HANDLE wake = nullptr;
  // A real handle to the main thread (not the pseudo handle): the handler
  // waits for the thread's end.
  HANDLE main_thread = nullptr;
  // The unfinished temporary file; guarded by its own lock, as the handler
  // reads it on its thread.
  SRWLOCK emergency_lock = SRWLOCK_INIT;
  wchar_t emergency_file[1024] = {};
  HANDLE emergency_console = nullptr;
  DWORD emergency_mode = 0;
  HANDLE emergency_input = nullptr;
  DWORD emergency_input_mode = 0;
};
State state;

// How long the handler keeps the process alive, at a close, logoff or
// shutdown, for the main thread to end the run cleanly before the handler
// removes the unfinished output itself: the system ends the process five
// seconds after the event at the latest, and an endless call may take up to
// its bound (io_windows.cpp) to be cancelled or left behind.
constexpr DWORD kCleanEndWaitMs = 4000;

// How many HeldBack this thread holds: while it holds the emergency lock,
// the setters it calls do not take it again.
thread_local int held_back = 0;

// The handler reads what the emergency setters write, on its own thread.
template <typename Action>
void UnderEmergencyLock(Action action) {
  if (held_back > 0) {
    action();
    return;
  }
  AcquireSRWLockExclusive(&state.emergency_lock);
  action();
  ReleaseSRWLockExclusive(&state.emergency_lock);
}

void Note(int signal_number) {
  InterlockedCompareExchange(&noted.pending, signal_number, 0);
  if (state.wake != nullptr) sys::calls.SetEvent(state.wake);
}

void RemoveEmergencyFile() {
  UnderEmergencyLock([] {
    // Opened with FILE_SHARE_DELETE: it goes when the process's handle does.
    if (state.emergency_file[0] != L'\0') sys::calls.DeleteFileW(state.emergency_file);
  });
}

// What the run's own end would undo, done from the handler as a last resort:
// the unfinished output removed, the console's modes put back.
void UndoFromHandler() {
  RemoveEmergencyFile();
  UnderEmergencyLock([] {
    if (state.emergency_input != nullptr)
      sys::calls.SetConsoleMode(state.emergency_input, state.emergency_input_mode);
    if (state.emergency_console != nullptr)
      sys::calls.SetConsoleMode(state.emergency_console, state.emergency_mode);
  });
}

BOOL WINAPI Handler(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (InterlockedCompareExchange(&noted.pending, kCtrlBreak, 0) == 0)
        InterlockedExchange(&noted.from_console, 1);
      Note(kCtrlBreak);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Note(event == CTRL_CLOSE_EVENT ? kHangUp : SIGTERM);
      // The process ends when this returns: it stays alive until the main
      // thread has ended the run, whose ExitProcess ends this thread too.
      if (state.main_thread != nullptr)
        sys::calls.WaitForMultipleObjects(1, &state.main_thread, FALSE, kCleanEndWaitMs);
      UndoFromHandler();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void Install() {
  // One event for the process's lifetime; each run starts with it unset.
  if (state.wake == nullptr) {
    state.wake = sys::calls.CreateEventW(nullptr, TRUE, FALSE, nullptr);
  } else {
    sys::calls.ResetEvent(state.wake);
  }
  HANDLE process = sys::calls.GetCurrentProcess();
  if (state.main_thread == nullptr &&
      !sys::calls.DuplicateHandle(process, sys::calls.GetCurrentThread(), process,
                                  &state.main_thread, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    state.main_thread = nullptr;
  }
  sys::calls.SetConsoleCtrlHandler(Handler, TRUE);
}

// The waits of a write take the event that Install makes.
void InstallForAText() {
  Install();
}

int Pending() {
  return static_cast<int>(noted.pending);
}

// Ctrl-C and Ctrl-Break come from the console; whether it shows them is the
// terminal's to say (EchoesControlCharacters).
bool PendingFromTerminal() {
  return Pending() == kCtrlBreak && noted.from_console != 0;
}

int TakeEnding() {
  int signal_number = static_cast<int>(InterlockedExchange(&noted.pending, 0));
  InterlockedExchange(&noted.from_console, 0);
  if (signal_number != 0) MarkEnding();
  return signal_number;
}

void Clear() {
  InterlockedExchange(&noted.pending, 0);
  InterlockedExchange(&noted.from_console, 0);
  ClearEnding();
  // A wait on the event must wait again: it is set only while a signal is
  // noted.
  if (state.wake != nullptr) sys::calls.ResetEvent(state.wake);
}

void MarkEnding() {
  InterlockedExchange(&noted.ending, 1);
}

bool Ending() {
  return noted.ending != 0;
}

void ClearEnding() {
  InterlockedExchange(&noted.ending, 0);
}

bool Interrupted() {
  return Pending() != 0 || Ending();
}

void Raise(int signal_number) {
  Note(signal_number);
}

void* WakeEvent() {
  return state.wake;
}

HeldBack::HeldBack() {
  if (held_back++ == 0) AcquireSRWLockExclusive(&state.emergency_lock);
}

HeldBack::~HeldBack() {
  if (--held_back == 0) ReleaseSRWLockExclusive(&state.emergency_lock);
}

void SetEmergencyFile(const wchar_t* path) {
  UnderEmergencyLock([path] {
    std::size_t length = wcslen(path);
    if (length >= sizeof state.emergency_file / sizeof state.emergency_file[0]) length = 0;
    std::memcpy(state.emergency_file, path, length * sizeof(wchar_t));
    state.emergency_file[length] = L'\0';
  });
}

void ClearEmergencyFile() {
  UnderEmergencyLock([] { state.emergency_file[0] = L'\0'; });
}

void SetEmergencyConsole(void* output, unsigned long mode) {
  UnderEmergencyLock([output, mode] {
    state.emergency_console = output;
    state.emergency_mode = mode;
  });
}

void ClearEmergencyConsole() {
  UnderEmergencyLock([] { state.emergency_console = nullptr; });
}

void SetEmergencyInput(void* input, unsigned long mode) {
  UnderEmergencyLock([input, mode] {
    state.emergency_input = input;
    state.emergency_input_mode = mode;
  });
}

void ClearEmergencyInput() {
  UnderEmergencyLock([] { state.emergency_input = nullptr; });
}

}  // namespace platform::signals
