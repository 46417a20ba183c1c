// window-probe.exe: parmpatch.exe's program entry, run as parmpatch.exe runs
// it, with a console window of the size the file "window" in the current
// directory gives, so that a resize can be made where the console itself
// makes none (Wine's console in a Unix terminal keeps its first size):
//
//   window-probe.exe ARGS...
//
// "window" holds the columns and lines ("120 40"); the console's buffer
// info then tells a window of that size at the top left of the console's
// own window, and its size changed whenever the file's did. Without the
// file the console's own window is told.
#include <windows.h>

#include <cstdio>

#include "command/entry.h"
#include "platform/process/system_calls_windows.h"

namespace {

namespace sys = platform::sys;

BOOL(WINAPI* console_buffer_info)(HANDLE, PCONSOLE_SCREEN_BUFFER_INFO) = nullptr;

BOOL WINAPI ProbeGetConsoleScreenBufferInfo(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO info) {
  if (!console_buffer_info(console, info)) return FALSE;
  std::FILE* file = std::fopen("window", "r");
  if (file == nullptr) return TRUE;
  int columns = 0;
  int lines = 0;
  bool read = std::fscanf(file, "%d %d", &columns, &lines) == 2;
  std::fclose(file);
  if (!read || columns <= 0 || lines <= 0) return TRUE;
  info->srWindow.Right = static_cast<SHORT>(info->srWindow.Left + columns - 1);
  info->srWindow.Bottom = static_cast<SHORT>(info->srWindow.Top + lines - 1);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  console_buffer_info = sys::calls.GetConsoleScreenBufferInfo;
  sys::calls.GetConsoleScreenBufferInfo = ProbeGetConsoleScreenBufferInfo;
  return command::ProgramMain(argc, argv);
}
