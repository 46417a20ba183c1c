/*
 * Builds the table of Win32 functions that callers reach through calls, where one entry can be
 * replaced while the others stay the system's. The entries point straight at the functions with no
 * wrapper between, so the error code a failed call leaves is still there for GetLastError.
 */
#include "platform/process/system_calls_windows.h"

namespace platform::sys {
namespace {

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
      .FindFirstFileW = ::FindFirstFileW,
      .FindClose = ::FindClose,
      .GetFileType = ::GetFileType,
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
      .GetCommandLineW = ::GetCommandLineW,
      .CommandLineToArgvW = ::CommandLineToArgvW,
      .GetCurrentProcessId = ::GetCurrentProcessId,
      .QueryPerformanceCounter = ::QueryPerformanceCounter,
      .SetErrorMode = ::SetErrorMode,
      .GetModuleHandleW = ::GetModuleHandleW,
      .GetProcAddress = ::GetProcAddress,
  };
}

}  // namespace

// The builder is not constexpr here, so the table may be filled during dynamic initialization: a
// static constructor in another file could still find null entries.
SystemCalls calls = SystemsOwn();

// Returns a separate copy, untouched by replacements in calls: a replacement can reach the real
// function through it without calling itself.
SystemCalls System() {
  return SystemsOwn();
}

// Assigns the whole table without a lock, so no other thread may be calling through it meanwhile.
void Restore() {
  calls = SystemsOwn();
}

}  // namespace platform::sys
