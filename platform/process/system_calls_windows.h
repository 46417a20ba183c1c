// Every Win32 call the Windows platform makes, in one table: each entry is
// named as the call and is the only way the rest of the platform reaches it.
// The entries are plain function pointers; the console's control handler
// (another thread) calls only SetEvent, WaitForMultipleObjects, DeleteFileW
// and SetConsoleMode through them; the thread of the endless calls
// (io_windows.cpp) only WaitForMultipleObjects, ReadFile, WriteFile,
// GetLastError and SetEvent.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace platform::sys {

struct SystemCalls {
  // Files.
  HANDLE(WINAPI* CreateFileW)
  (LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE template_file);
  BOOL(WINAPI* ReadFile)(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED);
  BOOL(WINAPI* WriteFile)
  (HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED);
  BOOL(WINAPI* CloseHandle)(HANDLE handle);
  BOOL(WINAPI* FlushFileBuffers)(HANDLE file);
  BOOL(WINAPI* CancelSynchronousIo)(HANDLE thread);
  BOOL(WINAPI* MoveFileExW)(LPCWSTR from, LPCWSTR to, DWORD flags);
  BOOL(WINAPI* DeleteFileW)(LPCWSTR name);
  DWORD(WINAPI* GetFileAttributesW)(LPCWSTR name);
  HANDLE(WINAPI* FindFirstFileW)(LPCWSTR name, LPWIN32_FIND_DATAW found);
  BOOL(WINAPI* FindClose)(HANDLE search);
  DWORD(WINAPI* GetFileType)(HANDLE file);
  DWORD(WINAPI* GetLastError)();
  HANDLE(WINAPI* GetCurrentProcess)();
  HANDLE(WINAPI* GetCurrentThread)();
  BOOL(WINAPI* DuplicateHandle)
  (HANDLE from_process, HANDLE handle, HANDLE to_process, LPHANDLE copy, DWORD access, BOOL inherit,
   DWORD options);
  // The standard handles and the console.
  HANDLE(WINAPI* GetStdHandle)(DWORD which);
  BOOL(WINAPI* GetConsoleMode)(HANDLE console, LPDWORD mode);
  BOOL(WINAPI* SetConsoleMode)(HANDLE console, DWORD mode);
  BOOL(WINAPI* GetConsoleScreenBufferInfo)(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO info);
  BOOL(WINAPI* SetConsoleCursorPosition)(HANDLE console, COORD position);
  BOOL(WINAPI* SetConsoleTextAttribute)(HANDLE console, WORD attribute);
  BOOL(WINAPI* WriteConsoleW)
  (HANDLE console, const VOID* text, DWORD count, LPDWORD written, LPVOID reserved);
  BOOL(WINAPI* WriteConsoleOutputW)
  (HANDLE console, const CHAR_INFO* cells, COORD size, COORD from, PSMALL_RECT region);
  BOOL(WINAPI* ReadConsoleInputW)(HANDLE console, PINPUT_RECORD records, DWORD size, LPDWORD got);
  BOOL(WINAPI* PeekConsoleInputW)(HANDLE console, PINPUT_RECORD records, DWORD size, LPDWORD got);
  BOOL(WINAPI* SetConsoleCtrlHandler)(PHANDLER_ROUTINE handler, BOOL add);
  BOOL(WINAPI* FillConsoleOutputCharacterW)
  (HANDLE console, WCHAR character, DWORD count, COORD from, LPDWORD written);
  BOOL(WINAPI* FillConsoleOutputAttribute)
  (HANDLE console, WORD attribute, DWORD count, COORD from, LPDWORD written);
  // Texts.
  int(WINAPI* MultiByteToWideChar)(UINT code_page, DWORD flags, LPCCH bytes, int size, LPWSTR wide,
                                   int capacity);
  int(WINAPI* WideCharToMultiByte)(UINT code_page, DWORD flags, LPCWCH wide, int count, LPSTR bytes,
                                   int capacity, LPCCH default_character, LPBOOL used_default);
  DWORD(WINAPI* FormatMessageA)
  (DWORD flags, LPCVOID source, DWORD message, DWORD language, LPSTR buffer, DWORD size,
   va_list* arguments);
  // Waits and events.
  HANDLE(WINAPI* CreateEventW)
  (LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial, LPCWSTR name);
  BOOL(WINAPI* SetEvent)(HANDLE event);
  BOOL(WINAPI* ResetEvent)(HANDLE event);
  DWORD(WINAPI* WaitForMultipleObjects)
  (DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds);
  HANDLE(WINAPI* CreateThread)
  (LPSECURITY_ATTRIBUTES security, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, LPVOID argument,
   DWORD flags, LPDWORD thread_id);
  // The process.
  LPWSTR(WINAPI* GetCommandLineW)();
  LPWSTR*(WINAPI* CommandLineToArgvW)(LPCWSTR command_line, int* count);
  DWORD(WINAPI* GetCurrentProcessId)();
  BOOL(WINAPI* QueryPerformanceCounter)(LARGE_INTEGER* count);
  UINT(WINAPI* SetErrorMode)(UINT mode);
  HMODULE(WINAPI* GetModuleHandleW)(LPCWSTR name);
  FARPROC(WINAPI* GetProcAddress)(HMODULE module, LPCSTR name);
};

// The entries in use.
extern SystemCalls calls;
// The system's own entries.
SystemCalls System();
// Puts the system's entries back.
void Restore();

}  // namespace platform::sys
