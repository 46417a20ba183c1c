#include "platform/process/system_calls_windows.h"

// msvcrt's own split of the command line into wide words, the one its wide
// entry uses: no other DLL is loaded for it.
struct CrtStartupInfo {
  int new_mode;
};
extern "C" int __cdecl __wgetmainargs(int* count, wchar_t*** words, wchar_t*** environment,
                                      int expand_wildcards, CrtStartupInfo* startup);

namespace platform::sys {
namespace {

wchar_t** CrtWideArguments(int* count) {
  wchar_t** words = nullptr;
  wchar_t** environment = nullptr;
  CrtStartupInfo startup{0};
  if (__wgetmainargs(count, &words, &environment, 0, &startup) < 0) return nullptr;
  return words;
}

// The system's entries, made afresh for each use.
SystemCalls SystemsOwn() {
  return {
      .CreateFileW = ::CreateFileW,
      .ReadFile = ::ReadFile,
      .WriteFile = ::WriteFile,
      .CloseHandle = ::CloseHandle,
      .FlushFileBuffers = ::FlushFileBuffers,
      .CancelSynchronousIo = ::CancelSynchronousIo,
      .MoveFileExW = ::MoveFileExW,
      .DeleteFileW = ::DeleteFileW,
      .GetFileAttributesW = ::GetFileAttributesW,
      .GetFullPathNameW = ::GetFullPathNameW,
      .FindFirstFileW = ::FindFirstFileW,
      .FindClose = ::FindClose,
      .GetFileType = ::GetFileType,
      .GetFileInformationByHandle = ::GetFileInformationByHandle,
      .GetLastError = ::GetLastError,
      .GetCurrentProcess = ::GetCurrentProcess,
      .GetCurrentThread = ::GetCurrentThread,
      .DuplicateHandle = ::DuplicateHandle,
      .GetStdHandle = ::GetStdHandle,
      .GetConsoleMode = ::GetConsoleMode,
      .SetConsoleMode = ::SetConsoleMode,
      .GetConsoleScreenBufferInfo = ::GetConsoleScreenBufferInfo,
      .SetConsoleCursorPosition = ::SetConsoleCursorPosition,
      .SetConsoleTextAttribute = ::SetConsoleTextAttribute,
      .WriteConsoleW = ::WriteConsoleW,
      .WriteConsoleOutputW = ::WriteConsoleOutputW,
      .ReadConsoleInputW = ::ReadConsoleInputW,
      .PeekConsoleInputW = ::PeekConsoleInputW,
      .SetConsoleCtrlHandler = ::SetConsoleCtrlHandler,
      .FillConsoleOutputCharacterW = ::FillConsoleOutputCharacterW,
      .FillConsoleOutputAttribute = ::FillConsoleOutputAttribute,
      .MultiByteToWideChar = ::MultiByteToWideChar,
      .WideCharToMultiByte = ::WideCharToMultiByte,
      .FormatMessageA = ::FormatMessageA,
      .CreateEventW = ::CreateEventW,
      .SetEvent = ::SetEvent,
      .ResetEvent = ::ResetEvent,
      .WaitForMultipleObjects = ::WaitForMultipleObjects,
      .CreateThread = ::CreateThread,
      .WideArguments = CrtWideArguments,
      .GetCurrentProcessId = ::GetCurrentProcessId,
      .QueryPerformanceCounter = ::QueryPerformanceCounter,
      .SetErrorMode = ::SetErrorMode,
      .GetModuleHandleW = ::GetModuleHandleW,
      .GetProcAddress = ::GetProcAddress,
  };
}

}  // namespace

SystemCalls calls = SystemsOwn();

SystemCalls System() {
  return SystemsOwn();
}

void Restore() {
  calls = SystemsOwn();
}

}  // namespace platform::sys
