// console-modes.exe: runs a program in this console and notes the console's
// modes before and after it, as the shell that started the program would find
// them:
//
//   console-modes.exe MODES PROGRAM ARGS...
//
// MODES gets two lines, "before input 0xI output 0xO" and "after input 0xI
// output 0xO": the modes of CONIN$ and CONOUT$, read from handles of its own.
// The program runs as a child with CreateProcess, in the same console; the
// exit code is the program's. The console's Ctrl-C and Ctrl-Break reach this
// process too: it notes nothing of them (a handler routine, not the ignore
// flag, which the child would inherit), waits for the program's end and reads
// the modes then.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kUsage = 125;
constexpr int kFailed = 126;

BOOL WINAPI KeepRunning(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

bool ModeOf(const wchar_t* name, DWORD& mode) {
  HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool read = GetConsoleMode(handle, &mode) != 0;
  CloseHandle(handle);
  return read;
}

// One line of the modes file; false when either mode cannot be read.
bool Note(std::FILE* file, const char* when) {
  DWORD input = 0;
  DWORD output = 0;
  if (!ModeOf(L"CONIN$", input) || !ModeOf(L"CONOUT$", output)) {
    std::fprintf(file, "%s unreadable (error %lu)\n", when, GetLastError());
    return false;
  }
  std::fprintf(file, "%s input 0x%lx output 0x%lx\n", when, input, output);
  return std::fflush(file) == 0;
}

// The command line after this program's name and MODES, as it was given.
const wchar_t* AfterTwoWords(const wchar_t* line) {
  for (int word = 0; word < 2; ++word) {
    bool quoted = false;
    while (*line == L' ' || *line == L'\t') ++line;
    for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
      if (*line == L'"') quoted = !quoted;
    }
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: console-modes.exe MODES PROGRAM ARGS...\n");
    return kUsage;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return kFailed;
  SetConsoleCtrlHandler(KeepRunning, TRUE);
  // Wine's console, a process of its own, may not answer yet at the very
  // start (the modes then read as an invalid handle): they are read until it
  // does, for up to ten seconds, and only then is the program started.
  DWORD input = 0;
  DWORD output = 0;
  for (ULONGLONG start = GetTickCount64();
       !(ModeOf(L"CONIN$", input) && ModeOf(L"CONOUT$", output)) &&
       GetTickCount64() - start < 10000;) {
    Sleep(10);
  }
  if (!Note(file, "before")) return kFailed;
  std::wstring command = AfterTwoWords(GetCommandLineW());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child)) {
    std::fprintf(file, "not started (error %lu)\n", GetLastError());
    return kFailed;
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = kFailed;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  if (!Note(file, "after")) return kFailed;
  std::fclose(file);
  return static_cast<int>(code);
}
