// windows-probe.exe: a patcher's program entry, run as parmpatch-i.exe or
// parmpatch-e.exe runs it, with entries of the platform's table of system
// calls replaced, so that a save meets what a failing disk or a closing
// console gives it on Windows:
//
//   windows-probe.exe [--fail=CALL,CODE[,temporary][,N]]
//                     [--event=EVENT,CALL[,go][,pipe][,after]]
//                     [--slow=CALL,MS] [--deadline=MS] i|e ARGS...
//
// CALL is CreateFileW, ReadFile, WriteFile, FlushFileBuffers or MoveFileExW.
//
// --fail: the Nth use (1 by default) of CALL fails with the Win32 error CODE
// (decimal); with "temporary" only its uses on the temporary file of a save
// are counted.
//
// --event: when CALL is first reached for the temporary file, EVENT (close,
// logoff, shutdown or break) is delivered as the system delivers it: a thread
// of its own calls the program's console control handler with it (the handler
// is captured through the SetConsoleCtrlHandler entry, and still registered
// with the system). The call then waits until the handler has noted the
// event, or goes on at once ("go"), and then does its work. With "pipe" the
// event comes at the first use of CALL (ReadFile or WriteFile) on a pipe
// instead (GetFileType FILE_TYPE_PIPE: a FIFO, or a standard handle that is
// a Unix pipe under Wine), where the call may wait without end; going on,
// the call is given 100 ms to reach that wait before the event. With
// "after" (CreateFileW only) the event comes once the call has created the
// temporary file, before the call returns to the program. When the
// handler returns from a close, logoff or shutdown, the process is ended as
// the system ends it, with kEndedBySystem: a run that was still going then
// has not ended by itself.
//
// --slow: CALL, on the temporary file, takes MS milliseconds more (a slow
// disk), after the event it delivers (with "after": after its work too).
//
// --deadline: a run still going MS milliseconds after the event is delivered
// has not ended by itself in time: the probe ends it with kTooLate (124).
//
//   windows-probe.exe --wake-event
//
// --wake-event: no run; whether the event that wakes a wait for a key is
// unset again once a noted Ctrl-Break is cleared (Clear) and when a run
// starts (Install): one line each, "unset" or "set"; exit 0 when both are
// unset. A set event would make every later wait for a key return at once.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/entry.h"
#include "platform/process/signals.h"
#include "platform/process/signals_windows.h"
#include "platform/process/system_calls_windows.h"
#include "profiles/release_122e.h"
#include "profiles/release_122i.h"

namespace {

namespace sys = platform::sys;

// STATUS_CONTROL_C_EXIT, the code Windows gives a console process that it
// ends at a control event (0x3A under Wine, which keeps the low byte).
constexpr UINT kEndedBySystem = 0xC000013A;
// The probe's own refusal of its command line.
constexpr int kProbeUsage = 125;
// How long a held call waits for the handler to note the event.
constexpr DWORD kMostHoldMs = 10000;
// How long the event waits, after a call on a pipe that goes on at once.
constexpr DWORD kPipeLeadMs = 100;
// What the probe ends a run with that outlasts --deadline.
constexpr UINT kTooLate = 124;

enum class Call { kCreateFileW, kReadFile, kWriteFile, kFlushFileBuffers, kMoveFileExW, kNone };

struct Failure {
  Call call = Call::kNone;
  DWORD code = 0;
  bool temporary_only = false;
  unsigned occurrence = 1;
  unsigned seen = 0;
};

struct Delivery {
  Call call = Call::kNone;
  DWORD event = 0;
  bool hold = true;
  bool on_pipe = false;  // at a use on a pipe, not on the temporary file
  bool after = false;    // once the call has done its work
  bool delivered = false;
  DWORD deadline_ms = 0;  // 0: none
};

struct Slowness {
  Call call = Call::kNone;
  DWORD milliseconds = 0;
};

struct Probe {
  Failure failure;
  Delivery delivery;
  Slowness slowness;
  PHANDLER_ROUTINE handler = nullptr;
  int own_words = 0;  // the probe's options and the release, after its name
  HANDLE temporary = INVALID_HANDLE_VALUE;
  wchar_t temporary_name[1024] = {};
  sys::SystemCalls system = sys::System();
};
Probe probe;

Call CallNamed(std::string_view name) {
  if (name == "CreateFileW") return Call::kCreateFileW;
  if (name == "ReadFile") return Call::kReadFile;
  if (name == "WriteFile") return Call::kWriteFile;
  if (name == "FlushFileBuffers") return Call::kFlushFileBuffers;
  if (name == "MoveFileExW") return Call::kMoveFileExW;
  return Call::kNone;
}

bool EventNamed(std::string_view name, DWORD& event) {
  if (name == "close") {
    event = CTRL_CLOSE_EVENT;
  } else if (name == "logoff") {
    event = CTRL_LOGOFF_EVENT;
  } else if (name == "shutdown") {
    event = CTRL_SHUTDOWN_EVENT;
  } else if (name == "break") {
    event = CTRL_BREAK_EVENT;
  } else {
    return false;
  }
  return true;
}

// The comma-separated parts of an option's value.
std::vector<std::string_view> Parts(std::string_view value) {
  std::vector<std::string_view> parts;
  for (std::size_t comma; (comma = value.find(',')) != std::string_view::npos;) {
    parts.push_back(value.substr(0, comma));
    value.remove_prefix(comma + 1);
  }
  parts.push_back(value);
  return parts;
}

bool ReadFailure(std::string_view value) {
  std::vector<std::string_view> parts = Parts(value);
  if (parts.size() < 2) return false;
  probe.failure.call = CallNamed(parts[0]);
  probe.failure.code = static_cast<DWORD>(std::strtoul(std::string(parts[1]).c_str(), nullptr, 10));
  for (std::size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] == "temporary") {
      probe.failure.temporary_only = true;
    } else {
      probe.failure.occurrence =
          static_cast<unsigned>(std::strtoul(std::string(parts[i]).c_str(), nullptr, 10));
    }
  }
  return probe.failure.call != Call::kNone && probe.failure.code != 0 &&
         probe.failure.occurrence != 0;
}

bool ReadDelivery(std::string_view value) {
  std::vector<std::string_view> parts = Parts(value);
  if (parts.size() < 2 || parts.size() > 5) return false;
  if (!EventNamed(parts[0], probe.delivery.event)) return false;
  Delivery& delivery = probe.delivery;
  delivery.call = CallNamed(parts[1]);
  for (std::size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] == "go") {
      delivery.hold = false;
    } else if (parts[i] == "pipe") {
      delivery.on_pipe = true;
    } else if (parts[i] == "after") {
      delivery.after = true;
    } else {
      return false;
    }
  }
  if (delivery.after && (delivery.on_pipe || delivery.call != Call::kCreateFileW)) return false;
  // A pipe is read or written; the temporary file is never read.
  if (delivery.on_pipe)
    return delivery.call == Call::kReadFile || delivery.call == Call::kWriteFile;
  return delivery.call != Call::kNone && delivery.call != Call::kReadFile;
}

bool ReadSlowness(std::string_view value) {
  std::vector<std::string_view> parts = Parts(value);
  if (parts.size() != 2) return false;
  probe.slowness.call = CallNamed(parts[0]);
  probe.slowness.milliseconds =
      static_cast<DWORD>(std::strtoul(std::string(parts[1]).c_str(), nullptr, 10));
  return probe.slowness.call != Call::kNone;
}

// The probe's own word on standard error, unless that is a pipe, which may
// be full and would hold the probe's thread before its work.
void Say(const char* line) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && probe.system.GetFileType(error) == FILE_TYPE_PIPE) return;
  std::fprintf(stderr, "%s", line);
  std::fflush(stderr);
}

// The system's thread that runs the handler at a control event.
DWORD WINAPI RunHandler(LPVOID) {
  // A call on a pipe that goes on is given the time to reach its wait.
  if (probe.delivery.on_pipe && !probe.delivery.hold) Sleep(kPipeLeadMs);
  BOOL handled = probe.handler(probe.delivery.event);
  // After a close, logoff or shutdown the system ends the process whatever
  // the handler answers; an unhandled Ctrl-Break ends it too.
  if (probe.delivery.event != CTRL_BREAK_EVENT || !handled) {
    Say("windows-probe: the handler returned; the system ends the process\n");
    TerminateProcess(GetCurrentProcess(), kEndedBySystem);
  }
  return 0;
}

// The emulated deadline: the run has not ended by itself in time.
DWORD WINAPI EndTooLate(LPVOID) {
  Sleep(probe.delivery.deadline_ms);
  Say("windows-probe: the run outlasted its deadline\n");
  TerminateProcess(GetCurrentProcess(), kTooLate);
  return 0;
}

// Whether this use of a call is the one the event waits for: on the
// temporary file, or on a pipe.
bool Targeted(bool on_temporary, HANDLE file = INVALID_HANDLE_VALUE) {
  if (!probe.delivery.on_pipe) return on_temporary;
  return file != INVALID_HANDLE_VALUE && probe.system.GetFileType(file) == FILE_TYPE_PIPE;
}

// Delivers the event once, at the first use of its call that it waits for.
void DeliverAt(Call call, bool targeted) {
  if (probe.delivery.call != call || !targeted || probe.delivery.delivered) return;
  probe.delivery.delivered = true;
  if (probe.delivery.deadline_ms != 0) {
    HANDLE deadline = CreateThread(nullptr, 0, EndTooLate, nullptr, 0, nullptr);
    if (deadline != nullptr) CloseHandle(deadline);
  }
  if (probe.handler == nullptr) {
    std::fprintf(stderr, "windows-probe: no console control handler was registered\n");
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kProbeUsage);
  }
  HANDLE thread = CreateThread(nullptr, 0, RunHandler, nullptr, 0, nullptr);
  if (thread == nullptr || !probe.delivery.hold) return;
  // Held until the handler has noted the event, or has returned.
  for (DWORD waited = 0; waited < kMostHoldMs; waited += 5) {
    if (platform::signals::Pending() != 0) break;
    if (WaitForSingleObject(thread, 5) == WAIT_OBJECT_0) break;
  }
  CloseHandle(thread);
}

// Delivers the event, then takes the call's extra time.
void Reach(Call call, bool on_temporary, HANDLE file = INVALID_HANDLE_VALUE) {
  DeliverAt(call, Targeted(on_temporary, file));
  if (probe.slowness.call == call && on_temporary) Sleep(probe.slowness.milliseconds);
}

// Whether this use of the call is the one to fail.
bool FailsNow(Call call, bool on_temporary) {
  Failure& failure = probe.failure;
  if (failure.call != call || (failure.temporary_only && !on_temporary)) return false;
  if (++failure.seen != failure.occurrence) return false;
  SetLastError(failure.code);
  return true;
}

HANDLE WINAPI ProbeCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE template_file) {
  // The temporary file of a save is the one file created anew.
  bool temporary = disposition == CREATE_NEW;
  if (!probe.delivery.after) Reach(Call::kCreateFileW, temporary);
  if (FailsNow(Call::kCreateFileW, temporary)) return INVALID_HANDLE_VALUE;
  HANDLE handle =
      probe.system.CreateFileW(name, access, share, security, disposition, flags, template_file);
  if (temporary && handle != INVALID_HANDLE_VALUE) {
    probe.temporary = handle;
    wcsncpy(probe.temporary_name, name, std::size(probe.temporary_name) - 1);
  }
  if (probe.delivery.after) Reach(Call::kCreateFileW, temporary && handle != INVALID_HANDLE_VALUE);
  return handle;
}

BOOL WINAPI ProbeWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped) {
  bool temporary = file == probe.temporary;
  Reach(Call::kWriteFile, temporary, file);
  if (FailsNow(Call::kWriteFile, temporary)) {
    if (written != nullptr) *written = 0;
    return FALSE;
  }
  return probe.system.WriteFile(file, bytes, size, written, overlapped);
}

BOOL WINAPI ProbeReadFile(HANDLE file, LPVOID bytes, DWORD size, LPDWORD got,
                          LPOVERLAPPED overlapped) {
  Reach(Call::kReadFile, false, file);
  return probe.system.ReadFile(file, bytes, size, got, overlapped);
}

BOOL WINAPI ProbeFlushFileBuffers(HANDLE file) {
  bool temporary = file == probe.temporary;
  Reach(Call::kFlushFileBuffers, temporary);
  if (FailsNow(Call::kFlushFileBuffers, temporary)) return FALSE;
  return probe.system.FlushFileBuffers(file);
}

BOOL WINAPI ProbeMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  bool temporary = probe.temporary_name[0] != L'\0' && wcscmp(from, probe.temporary_name) == 0;
  Reach(Call::kMoveFileExW, temporary);
  if (FailsNow(Call::kMoveFileExW, temporary)) return FALSE;
  return probe.system.MoveFileExW(from, to, flags);
}

BOOL WINAPI ProbeCloseHandle(HANDLE handle) {
  if (handle == probe.temporary) probe.temporary = INVALID_HANDLE_VALUE;
  return probe.system.CloseHandle(handle);
}

BOOL WINAPI ProbeSetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (add && handler != nullptr) probe.handler = handler;
  return probe.system.SetConsoleCtrlHandler(handler, add);
}

// The program reads its arguments from the system's command line: the
// probe's own words are taken out of it.
wchar_t** ProbeWideArguments(int* count) {
  wchar_t** words = probe.system.WideArguments(count);
  if (words == nullptr || *count <= probe.own_words) return words;
  for (int i = 1; i + probe.own_words < *count; ++i) words[i] = words[i + probe.own_words];
  *count -= probe.own_words;
  words[*count] = nullptr;
  return words;
}

int CheckWakeEvent() {
  namespace signals = platform::signals;
  auto unset = [] {
    return WaitForSingleObject(static_cast<HANDLE>(signals::WakeEvent()), 0) == WAIT_TIMEOUT;
  };
  signals::Install();
  signals::Raise(signals::kCtrlBreak);
  signals::Clear();
  bool unset_after_clear = unset();
  signals::Raise(signals::kCtrlBreak);
  signals::Install();
  bool unset_at_install = unset();
  signals::Clear();
  std::printf("after Clear: %s\n", unset_after_clear ? "unset" : "set");
  std::printf("at Install: %s\n", unset_at_install ? "unset" : "set");
  return unset_after_clear && unset_at_install ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: windows-probe.exe [--fail=CALL,CODE[,temporary][,N]] "
               "[--event=EVENT,CALL[,go][,pipe][,after]] [--slow=CALL,MS] [--deadline=MS] "
               "i|e ARGS...\n");
  return kProbeUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--wake-event") return CheckWakeEvent();
  int next = 1;
  for (; next < argc && std::string_view(argv[next]).starts_with("--"); ++next) {
    std::string_view option = argv[next];
    if (option.starts_with("--fail=")) {
      if (!ReadFailure(option.substr(7))) return Usage();
    } else if (option.starts_with("--event=")) {
      if (!ReadDelivery(option.substr(8))) return Usage();
    } else if (option.starts_with("--slow=")) {
      if (!ReadSlowness(option.substr(7))) return Usage();
    } else if (option.starts_with("--deadline=")) {
      probe.delivery.deadline_ms =
          static_cast<DWORD>(std::strtoul(std::string(option.substr(11)).c_str(), nullptr, 10));
      if (probe.delivery.deadline_ms == 0) return Usage();
    } else {
      return Usage();
    }
  }
  if (next >= argc) return Usage();
  std::string_view release = argv[next];
  const profiles::FirmwareProfile* profile = release == "i"   ? &profiles::kRelease122i
                                             : release == "e" ? &profiles::kRelease122e
                                                              : nullptr;
  if (profile == nullptr) return Usage();
  sys::calls.CreateFileW = ProbeCreateFileW;
  sys::calls.ReadFile = ProbeReadFile;
  sys::calls.WriteFile = ProbeWriteFile;
  sys::calls.FlushFileBuffers = ProbeFlushFileBuffers;
  sys::calls.MoveFileExW = ProbeMoveFileExW;
  sys::calls.CloseHandle = ProbeCloseHandle;
  sys::calls.SetConsoleCtrlHandler = ProbeSetConsoleCtrlHandler;
  probe.own_words = next;
  sys::calls.WideArguments = ProbeWideArguments;
  // The program sees its own name and its arguments.
  std::vector<char*> program_argv{argv[0]};
  program_argv.insert(program_argv.end(), argv + next + 1, argv + argc);
  program_argv.push_back(nullptr);
  return driver::ProgramMain(static_cast<int>(program_argv.size() - 1), program_argv.data(),
                             *profile);
}
