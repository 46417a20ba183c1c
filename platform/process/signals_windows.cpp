// Signals on Windows: the console's control events (see signals.h).
#include <cstring>

#include "platform/process/signals.h"
#include "platform/process/system_calls_windows.h"

namespace platform::signals {
namespace {

// What the handler notes, apart from the rest: it runs on a thread of its own.
struct Noted {
  volatile LONG pending = 0;  // the first ending signal not yet acted on
  volatile LONG ending = 0;
  volatile LONG endless_call = 0;  // kOutside, kInside or kHandlerEnds
  volatile LONG from_console = 0;  // the pending Ctrl-Break is the console's event
};
Noted noted;

struct State {
  HANDLE wake = nullptr;
  // The unfinished temporary file; guarded by its own lock, as the handler
  // reads it on its thread.
  SRWLOCK emergency_lock = SRWLOCK_INIT;
  wchar_t emergency_file[1024] = {};
  HANDLE emergency_console = nullptr;
  DWORD emergency_mode = 0;
  bool console_shows_ctrl_c = false;
};
State state;

constexpr LONG kOutside = 0;
constexpr LONG kInside = 1;
constexpr LONG kHandlerEnds = 2;

// How long the handler waits, at a close, logoff or shutdown, for the run to
// end cleanly before it removes the unfinished output itself: the system
// ends the process five seconds after the event at the latest.
constexpr DWORD kCleanEndWaitMs = 3000;

void Note(int signal_number) {
  InterlockedCompareExchange(&noted.pending, signal_number, 0);
  if (state.wake != nullptr) sys::calls.SetEvent(state.wake);
}

void RemoveEmergencyFile() {
  AcquireSRWLockExclusive(&state.emergency_lock);
  // Opened with FILE_SHARE_DELETE: it goes when the process's handle does.
  if (state.emergency_file[0] != L'\0') sys::calls.DeleteFileW(state.emergency_file);
  ReleaseSRWLockExclusive(&state.emergency_lock);
}

// The main thread waits in a call that nothing wakes: the run ends here, as
// it would there.
[[noreturn]] void EndFromHandler() {
  RemoveEmergencyFile();
  AcquireSRWLockExclusive(&state.emergency_lock);
  if (state.emergency_console != nullptr) {
    DWORD written = 0;
    const wchar_t* ending = state.console_shows_ctrl_c ? L"\r\n" : L"^C\r\n";
    sys::calls.WriteConsoleW(state.emergency_console, ending, static_cast<DWORD>(wcslen(ending)),
                             &written, nullptr);
    sys::calls.SetConsoleMode(state.emergency_console, state.emergency_mode);
  }
  ReleaseSRWLockExclusive(&state.emergency_lock);
  sys::calls.ExitProcess(255);
  for (;;) sys::calls.Sleep(INFINITE);
}

BOOL WINAPI Handler(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (InterlockedCompareExchange(&noted.pending, kCtrlBreak, 0) == 0)
        InterlockedExchange(&noted.from_console, 1);
      Note(kCtrlBreak);
      if (InterlockedCompareExchange(&noted.endless_call, kHandlerEnds, kInside) == kInside)
        EndFromHandler();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Note(event == CTRL_CLOSE_EVENT ? kHangUp : SIGTERM);
      // The process ends when this returns: the run ends first, on the main
      // thread, which removes its unfinished output and ends the process.
      sys::calls.Sleep(kCleanEndWaitMs);
      RemoveEmergencyFile();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void Install() {
  state.wake = sys::calls.CreateEventW(nullptr, TRUE, FALSE, nullptr);
  sys::calls.SetConsoleCtrlHandler(Handler, TRUE);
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

void SetEmergencyFile(const wchar_t* path) {
  AcquireSRWLockExclusive(&state.emergency_lock);
  std::size_t length = wcslen(path);
  if (length >= sizeof state.emergency_file / sizeof state.emergency_file[0]) length = 0;
  std::memcpy(state.emergency_file, path, length * sizeof(wchar_t));
  state.emergency_file[length] = L'\0';
  ReleaseSRWLockExclusive(&state.emergency_lock);
}

void ClearEmergencyFile() {
  AcquireSRWLockExclusive(&state.emergency_lock);
  state.emergency_file[0] = L'\0';
  ReleaseSRWLockExclusive(&state.emergency_lock);
}

void SetEmergencyConsole(void* output, unsigned long mode, bool shows_ctrl_c) {
  AcquireSRWLockExclusive(&state.emergency_lock);
  state.emergency_console = output;
  state.emergency_mode = mode;
  state.console_shows_ctrl_c = shows_ctrl_c;
  ReleaseSRWLockExclusive(&state.emergency_lock);
}

void ClearEmergencyConsole() {
  AcquireSRWLockExclusive(&state.emergency_lock);
  state.emergency_console = nullptr;
  ReleaseSRWLockExclusive(&state.emergency_lock);
}

bool BeginEndlessCall() {
  InterlockedExchange(&noted.endless_call, kInside);
  if (!Interrupted()) return true;
  EndEndlessCall();
  return false;
}

void EndEndlessCall() {
  if (InterlockedCompareExchange(&noted.endless_call, kOutside, kInside) == kHandlerEnds) {
    // The handler ends the process.
    for (;;) sys::calls.Sleep(INFINITE);
  }
}

}  // namespace platform::signals
