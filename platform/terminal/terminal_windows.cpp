// The user's terminal on Windows: the process's console (CONOUT$ and CONIN$),
// reached through the Win32 console API, so that redirecting standard output
// captures only the "Runtime error " line.
//
// - Automatic mode streams the screen's characters to the console; the few
//   control sequences the console layer writes for it (bold on, attributes
//   off, a column) are carried out with the console API.
// - Interactive screen mode shows the screen model (80x25 unless the program
//   sizes it) in the top-left corner of the console's window: each draw
//   writes the cells (character and attribute: the normal attribute is the
//   one found at the start, high intensity adds FOREGROUND_INTENSITY) and
//   places the cursor. The console's modes are saved on entering and
//   restored on every way out.
#include "platform/terminal/terminal_windows.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/io/io.h"
#include "platform/io/io_windows.h"
#include "platform/process/signals_windows.h"
#include "platform/process/system_calls_windows.h"
#include "platform/process/windows_support.h"
#include "platform/terminal/screen_rules.h"
#include "platform/terminal/terminal.h"
#include "platform/text/ascii.h"

namespace platform::terminal {
namespace {

constexpr DWORD kScreenInputMode = ENABLE_WINDOW_INPUT;

struct State {
  HANDLE output = INVALID_HANDLE_VALUE;  // CONOUT$
  HANDLE input = INVALID_HANDLE_VALUE;   // CONIN$
  DWORD saved_output_mode = 0;
  DWORD saved_input_mode = 0;
  bool output_mode_saved = false;
  WORD start_attribute = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  bool bold = false;  // automatic mode: the stream's intensity
  bool in_screen_mode = false;
  // Interactive mode: what the console shows.
  bool too_small_shown = false;
  int shown_columns = 0;
  int shown_lines = 0;
  bool drawn_once = false;
  // The program hears of a change of the window's size (ReportResizes): the
  // size it last heard of.
  bool report_resizes = false;
  int reported_columns = 0;
  int reported_lines = 0;
  unsigned long bells_rung = 0;
  Screen drawn;          // what the console shows, when drawn_once
  COORD drawn_origin{};  // where the window's top left was then
};
State state;

HANDLE OpenConsole(const wchar_t* name) {
  HANDLE handle =
      sys::calls.CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && !sys::calls.GetConsoleMode(handle, &mode)) {
    sys::calls.CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

WORD Attribute(bool bold) {
  return bold ? static_cast<WORD>(state.start_attribute | FOREGROUND_INTENSITY)
              : static_cast<WORD>(state.start_attribute & ~FOREGROUND_INTENSITY);
}

// A cell's attribute in the console: the start attribute with or without
// intensity, or dark grey on the start background (dim), or the start
// colours swapped (reverse video).
WORD CellAttribute(std::uint8_t attribute) {
  std::uint8_t style = StyleOf(attribute);
  bool bold = (style & kBold) != 0;
  if ((style & kReverse) != 0) {
    WORD foreground = state.start_attribute & 0x07;
    WORD background = (state.start_attribute >> 4) & 0x07;
    WORD swapped = static_cast<WORD>((foreground << 4) | background);
    return bold ? static_cast<WORD>(swapped | FOREGROUND_INTENSITY) : swapped;
  }
  if ((style & kDim) != 0) {
    return static_cast<WORD>((state.start_attribute & 0xF0) | FOREGROUND_INTENSITY);
  }
  return Attribute(bold);
}

int WriteText(std::string_view text) {
  while (!text.empty()) {
    wchar_t wide[512];
    std::size_t count = std::min(text.size(), sizeof wide / sizeof wide[0]);
    for (std::size_t i = 0; i < count; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    DWORD written = 0;
    if (!sys::calls.WriteConsoleW(state.output, wide, static_cast<DWORD>(count), &written,
                                  nullptr)) {
      return windows::LastError();
    }
    text.remove_prefix(count);
  }
  return 0;
}

// A control sequence of the stream: ESC [ number letter.
void CarryOut(int number, char letter) {
  if (letter == 'm') {
    state.bold = number == 1;
    sys::calls.SetConsoleTextAttribute(state.output, Attribute(state.bold));
  } else if (letter == 'G') {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!sys::calls.GetConsoleScreenBufferInfo(state.output, &info)) return;
    COORD at{static_cast<SHORT>(number > 0 ? number - 1 : 0), info.dwCursorPosition.Y};
    sys::calls.SetConsoleCursorPosition(state.output, at);
  }
}

// The console window's size, in columns and lines.
bool WindowOf(int& columns, int& lines, CONSOLE_SCREEN_BUFFER_INFO& info) {
  if (!sys::calls.GetConsoleScreenBufferInfo(state.output, &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  lines = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

void RingBells(unsigned long bells) {
  for (; state.bells_rung < bells; ++state.bells_rung) (void)WriteText("\a");
}

}  // namespace

bool Open() {
  if (state.output != INVALID_HANDLE_VALUE) return true;
  state.output = OpenConsole(L"CONOUT$");
  if (state.output == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (sys::calls.GetConsoleScreenBufferInfo(state.output, &info))
    state.start_attribute = static_cast<WORD>(info.wAttributes & ~FOREGROUND_INTENSITY & 0xFF);
  if (sys::calls.GetConsoleMode(state.output, &state.saved_output_mode)) {
    state.output_mode_saved = true;
    // The console layer ends a line after column 80 itself, as the DOS
    // screen does: the console does not wrap on its own.
    sys::calls.SetConsoleMode(state.output, ENABLE_PROCESSED_OUTPUT);
    signals::SetEmergencyConsole(state.output, state.saved_output_mode);
  }
  return true;
}

bool IsOpen() {
  return state.output != INVALID_HANDLE_VALUE;
}

int Descriptor() {
  return -1;
}

void Close() {
  LeaveScreenMode();
  if (state.output == INVALID_HANDLE_VALUE) return;
  if (state.bold) sys::calls.SetConsoleTextAttribute(state.output, Attribute(false));
  signals::ClearEmergencyConsole();
  if (state.output_mode_saved) sys::calls.SetConsoleMode(state.output, state.saved_output_mode);
  state.output_mode_saved = false;
  sys::calls.CloseHandle(state.output);
  state.output = INVALID_HANDLE_VALUE;
}

// The Windows console does not show a Ctrl-C typed at it: the program writes
// the "^C". Wine's console in a Unix terminal shows it, as the terminal does
// on Linux, before Wine gives the program the console's event. Wine is known by what its ntdll has
// and Windows' has not. In screen mode the console's input is raw: nothing shows a Ctrl-C.
bool EchoesControlCharacters() {
  if (state.in_screen_mode) return false;
  HMODULE ntdll = sys::calls.GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && sys::calls.GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int WriteAll(std::string_view bytes) {
  if (state.output == INVALID_HANDLE_VALUE) return EBADF;
  while (!bytes.empty()) {
    std::size_t escape = bytes.find('\x1b');
    if (int error = WriteText(bytes.substr(0, escape)); error != 0) return error;
    if (escape == std::string_view::npos) break;
    bytes.remove_prefix(escape + 1);
    if (bytes.empty() || bytes[0] != '[') continue;
    std::size_t at = 1;
    int number = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9')
      number = number * 10 + (bytes[at++] - '0');
    if (at < bytes.size()) CarryOut(number, bytes[at++]);
    bytes.remove_prefix(at);
  }
  return 0;
}

// Windows has no job control: the waits end on readiness, an error or a
// noted signal only.
void ActOnJobControl() {}

void LoadCapabilities(bool) {}
std::string_view TerminfoString(const char*) {
  return {};
}
int TerminfoNumber(const char*) {
  return -1;
}

std::string_view BoldOn() {
  return "\x1b[1m";
}
std::string_view DimOn() {
  return "\x1b[2m";
}
std::string_view ReverseOn() {
  return "\x1b[7m";
}
std::string_view AttributesOff() {
  return "\x1b[0m";
}
std::string_view ColumnAddress(int column, char* buffer) {
  int length = std::snprintf(buffer, 16, "\x1b[%dG", column);
  return {buffer, static_cast<std::size_t>(length)};
}

ScreenModeRefusal EnterScreenMode(int& columns, int& lines) {
  columns = lines = 0;
  if (state.in_screen_mode) return ScreenModeRefusal::kNone;
  // Keys come from the console, but only when standard input is the
  // console, as on Linux: a script that gives the program a file or NUL
  // there must not leave it waiting for keys.
  if (!io::IsTerminal(io::kStandardInput)) return ScreenModeRefusal::kNoTerminal;
  state.input = OpenConsole(L"CONIN$");
  if (state.input == INVALID_HANDLE_VALUE || !Open()) return ScreenModeRefusal::kNoTerminal;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!WindowOf(columns, lines, info)) return ScreenModeRefusal::kNoTerminal;
  if (columns < kScreenColumns || lines < kScreenLines) {
    Close();
    return ScreenModeRefusal::kTooSmall;
  }
  if (!sys::calls.GetConsoleMode(state.input, &state.saved_input_mode))
    return ScreenModeRefusal::kNoTerminal;
  // Keys one at a time, without echo, Ctrl-C as a key; resizes as events.
  signals::SetEmergencyInput(state.input, state.saved_input_mode);
  sys::calls.SetConsoleMode(state.input, kScreenInputMode);
  state.in_screen_mode = true;
  io::GuardEndlessCalls({.begin = BeginCtrlCAsEvent, .end = EndCtrlCAsEvent});
  state.drawn_once = false;
  state.too_small_shown = false;
  state.report_resizes = false;
  state.bells_rung = 0;
  return ScreenModeRefusal::kNone;
}

bool InScreenMode() {
  return state.in_screen_mode;
}

bool WindowSize(int& columns, int& lines) {
  columns = lines = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  return state.output != INVALID_HANDLE_VALUE && WindowOf(columns, lines, info);
}

void ReportResizes() {
  if (!state.in_screen_mode) return;
  state.report_resizes = WindowSize(state.reported_columns, state.reported_lines);
}

namespace {

// The window's size is not the one the program last heard of.
bool ResizeUnreported(int columns, int lines) {
  return state.report_resizes &&
         (columns != state.reported_columns || lines != state.reported_lines);
}

}  // namespace

// The console tells of a change of its buffer, not always of its window:
// the window's size is looked at.
bool ResizeToReport() {
  int columns = 0;
  int lines = 0;
  return state.report_resizes && WindowSize(columns, lines) && ResizeUnreported(columns, lines);
}

void ResizeReported() {
  if (!WindowSize(state.reported_columns, state.reported_lines)) return;
  state.drawn_once = false;  // drawn whole
}

void StopAsTyped() {}  // a console has no job control

namespace {

// What the console shows from now on: the screen's size, its cursor and the
// rows in use, which are all that a drawing or the leaving looks at; the
// grid's rows beyond them are not copied.
void KeepDrawn(const Screen& screen) {
  Screen& drawn = state.drawn;
  std::copy_n(screen.rows.begin(), screen.lines, drawn.rows.begin());
  drawn.columns = screen.columns;
  drawn.lines = screen.lines;
  drawn.column = screen.column;
  drawn.line = screen.line;
}

}  // namespace

int DrawChanges(const Screen& screen) {
  if (!state.in_screen_mode) return 0;
  int columns = 0;
  int lines = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!WindowOf(columns, lines, info)) return windows::LastError();
  COORD origin{info.srWindow.Left, info.srWindow.Top};
  // A resize that the program is to hear of first waits for its screen sized
  // anew.
  if (ResizeUnreported(columns, lines)) return 0;
  if (columns < screen.columns || lines < screen.lines) {
    if (!state.too_small_shown || columns != state.shown_columns || lines != state.shown_lines) {
      DWORD written = 0;
      DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
      sys::calls.FillConsoleOutputCharacterW(state.output, L' ', cells, COORD{0, 0}, &written);
      sys::calls.FillConsoleOutputAttribute(state.output, Attribute(false), cells, COORD{0, 0},
                                            &written);
      char text[kScreenColumns + 1];
      std::string_view message = TooSmallMessage(columns, lines, text);
      sys::calls.SetConsoleCursorPosition(state.output, origin);
      sys::calls.SetConsoleTextAttribute(state.output, Attribute(false));
      if (int error = WriteText(message); error != 0) return error;
      if (int error = WriteText("\r\n"); error != 0) return error;
      state.too_small_shown = true;
      state.shown_columns = columns;
      state.shown_lines = lines;
    }
    RingBells(screen.bells);
    return 0;
  }
  // Only the lines that changed are written, and nothing when nothing did:
  // the wait for a key draws four times a second, and a console in a
  // terminal (Wine's) sends each line written to the terminal again.
  bool moved = !state.drawn_once || state.too_small_shown || origin.X != state.drawn_origin.X ||
               origin.Y != state.drawn_origin.Y || screen.columns != state.drawn.columns ||
               screen.lines != state.drawn.lines;
  state.too_small_shown = false;
  for (int line = 0; line < screen.lines; ++line) {
    if (!moved && SameCells(screen.rows[line], state.drawn.rows[line], screen.columns)) continue;
    CHAR_INFO cells[kMaxScreenColumns];
    for (int column = 0; column < screen.columns; ++column) {
      const Cell& cell = screen.rows[line][column];
      cells[column].Char.UnicodeChar = static_cast<WCHAR>(Glyph(cell.character));
      cells[column].Attributes = CellAttribute(cell.attribute);
    }
    SHORT top = static_cast<SHORT>(origin.Y + line);
    SMALL_RECT region{origin.X, top, static_cast<SHORT>(origin.X + screen.columns - 1), top};
    if (!sys::calls.WriteConsoleOutputW(state.output, cells,
                                        COORD{static_cast<SHORT>(screen.columns), 1}, COORD{0, 0},
                                        &region)) {
      return windows::LastError();
    }
  }
  if (moved || screen.line != state.drawn.line || screen.column != state.drawn.column) {
    COORD cursor{static_cast<SHORT>(origin.X + screen.column - 1),
                 static_cast<SHORT>(origin.Y + screen.line - 1)};
    sys::calls.SetConsoleCursorPosition(state.output, cursor);
  }
  KeepDrawn(screen);
  state.drawn_origin = origin;
  state.drawn_once = true;
  RingBells(screen.bells);
  return 0;
}

int RedrawAll(const Screen& screen) {
  state.too_small_shown = false;
  state.drawn_once = false;
  return DrawChanges(screen);
}

void LeaveScreenMode() {
  if (!state.in_screen_mode) return;
  state.in_screen_mode = false;
  state.report_resizes = false;
  // The shell's prompt overwrites nothing the program showed: when something
  // stands from the cursor on, a line end follows the last line that holds
  // something.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (state.drawn_once && !state.too_small_shown &&
      sys::calls.GetConsoleScreenBufferInfo(state.output, &info)) {
    const Screen& drawn = state.drawn;
    LeavingLineEnd end =
        LineEndWhenLeaving(drawn.rows, drawn.columns, drawn.lines, drawn.column, drawn.line, true);
    if (end.needed) {
      int last = end.after_line;
      if (last != drawn.line) {
        COORD at{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + last - 1)};
        sys::calls.SetConsoleCursorPosition(state.output, at);
      }
      (void)WriteText("\r\n");
    }
  }
  sys::calls.SetConsoleTextAttribute(state.output, Attribute(false));
  signals::ClearEmergencyInput();
  sys::calls.SetConsoleMode(state.input, state.saved_input_mode);
  sys::calls.CloseHandle(state.input);
  state.input = INVALID_HANDLE_VALUE;
}

// The console's input handle in screen mode (the keyboard reads it).
void* InputHandle() {
  return state.input;
}

bool BeginCtrlCAsEvent() {
  if (!state.in_screen_mode) return true;
  sys::calls.SetConsoleMode(state.input, kScreenInputMode | ENABLE_PROCESSED_INPUT);
  // From now on a Ctrl-C is the console's event; one typed before is a key
  // in the buffer, which nobody would read during the call.
  INPUT_RECORD records[256];
  DWORD got = 0;
  if (!sys::calls.PeekConsoleInputW(state.input, records, 256, &got)) return true;
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.uChar.UnicodeChar == kCtrlC) {
      signals::Raise(signals::kCtrlBreak);
      EndCtrlCAsEvent();
      return false;
    }
  }
  return true;
}

void EndCtrlCAsEvent() {
  if (state.in_screen_mode) sys::calls.SetConsoleMode(state.input, kScreenInputMode);
}

bool Utf8Input() {
  return true;
}

}  // namespace platform::terminal
