// Interactive screen mode: the terminal in raw mode shows the screen model in
// its top-left 80x25 area. Before every key read only what changed since the
// last draw is sent, in one write.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include "platform/io.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform::terminal {
namespace {

bool in_screen_mode = false;
bool suspended = false;  // left for a stop (SIGTSTP), to be entered again
bool drawing = false;
bool redraw_after_drawing = false;
const Screen* last_screen = nullptr;  // the model last drawn, for a redraw
struct termios saved_settings {};
std::uint8_t erase_character = 127;
DrawnScreen drawn;
DrawBuffer draw_buffer;

bool IsBold(const Cell& cell) {
  return (cell.attribute & kIntensityBit) != 0;
}

// The few cells a short step to the right would pass over are written again
// instead of addressing the cursor, when they need no attribute change.
constexpr int kShortStep = 4;

void MoveCursor(DrawBuffer& out, DrawnScreen& drawn, int column, int line) {
  if (drawn.line == line && drawn.column == column) return;
  if (drawn.line == line && drawn.column > 0) {
    int step = column - drawn.column;
    if (step < 0 && -step <= kShortStep) {
      for (int i = 0; i < -step; ++i) out.Append('\b');
      drawn.column = column;
      return;
    }
    if (column == 1) {
      out.Append('\r');
      drawn.column = 1;
      return;
    }
    if (step > 0 && step <= kShortStep) {
      const ScreenRow& row = drawn.rows[line - 1];
      bool same_attribute = drawn.attributes_known;
      for (int c = drawn.column; c < column; ++c) {
        if (IsBold(row[c - 1]) != drawn.bold || row[c - 1].attribute == 0xFF)
          same_attribute = false;
      }
      if (same_attribute) {
        for (int c = drawn.column; c < column; ++c) out.Append(Glyph(row[c - 1].character));
        drawn.column = column;
        return;
      }
    }
  }
  // One line down: a line feed keeps the column (there is no output
  // translation in raw mode).
  if (drawn.line + 1 == line && drawn.column > 0 && (column == drawn.column || column == 1)) {
    if (column != drawn.column) out.Append('\r');
    out.Append('\n');
    drawn.column = column;
    drawn.line = line;
    return;
  }
  char buffer[16];
  out.Append(CursorAddress(column, line, buffer));
  drawn.column = column;
  drawn.line = line;
}

void DrawCell(DrawBuffer& out, DrawnScreen& drawn, const Cell& cell, int column, int line) {
  MoveCursor(out, drawn, column, line);
  if (IsBold(cell) != drawn.bold || !drawn.attributes_known) {
    if (!IsBold(cell) || !drawn.attributes_known) out.Append(AttributesOff());
    if (IsBold(cell)) out.Append(BoldOn());
    drawn.bold = IsBold(cell);
    drawn.attributes_known = true;
  }
  out.Append(Glyph(cell.character));
  drawn.rows[line - 1][column - 1] = cell;
  // After the last column the terminal's cursor waits to wrap: its place is
  // not known until it is addressed again.
  drawn.column = column < kScreenColumns ? column + 1 : 0;
}

// Whether the changes from column to last_change are better made by
// clearing to the end of the line: the model's line is blank from there on
// (in the normal attribute), and writing the blanks would take more bytes.
bool ClearsToLineEnd(const ScreenRow& row, int column, int last_change) {
  if (last_change - column + 1 <= static_cast<int>(ClearLineEnd().size())) return false;
  for (int c = column; c <= kScreenColumns; ++c) {
    if (row[c - 1].character != ' ' || IsBold(row[c - 1])) return false;
  }
  return true;
}

void ClearRest(DrawBuffer& out, DrawnScreen& drawn, const ScreenRow& row, int column, int line) {
  MoveCursor(out, drawn, column, line);
  // The line is cleared in the current attributes: normal ones.
  if (drawn.bold || !drawn.attributes_known) {
    out.Append(AttributesOff());
    drawn.bold = false;
    drawn.attributes_known = true;
  }
  out.Append(ClearLineEnd());
  for (int c = column; c <= kScreenColumns; ++c) drawn.rows[line - 1][c - 1] = row[c - 1];
}

// Cells that match no model cell, so that everything is drawn again.
void ForgetDrawn(DrawnScreen& drawn) {
  for (ScreenRow& row : drawn.rows) row.fill(Cell{0, 0xFF});
  drawn.column = 0;
  drawn.line = 0;
  drawn.attributes_known = false;
}

void LeaveAtExit() {
  LeaveScreenMode();
}

[[noreturn]] void LeaveAndTerminate() {
  LeaveScreenMode();
  std::abort();
}

void TerminalSize(int fd, int& columns, int& lines) {
  struct winsize size {};
  columns = lines = 0;
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0) {
    columns = size.ws_col;
    lines = size.ws_row;
  }
  // A terminal that does not tell its size has the size of its type.
  if (columns == 0) columns = std::max(TerminfoNumber("cols"), 0);
  if (lines == 0) lines = std::max(TerminfoNumber("lines"), 0);
}

// Keys as they come: no line editing, no echo, no signals from the keyboard
// (Ctrl-C is read as a key and acted on as Ctrl-Break), no flow control, no
// translation of carriage returns; output without translation.
struct termios RawSettings(const struct termios& settings) {
  struct termios raw = settings;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The terminal settings, set again after an interruption: the terminal must
// never be left raw because a signal came.
int SetSettings(const struct termios& settings) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // TCSADRAIN keeps keys typed ahead.
    if (::tcsetattr(Descriptor(), TCSADRAIN, &settings) == 0) return 0;
    if (errno != EINTR) return errno;
  }
  return ::tcsetattr(Descriptor(), TCSANOW, &settings) == 0 ? 0 : errno;
}

// What a crash handler can still do for the terminal.
void ArmEmergency() {
  FixedText<64> reset;
  char address[16];
  reset.Append(AttributesOff());
  reset.Append(CursorAddress(1, kScreenLines, address));
  reset.Append("\r\n");
  signals::SetEmergencyTerminal(Descriptor(), saved_settings, reset.view());
}

// SIGTSTP: the terminal as it was, then the process stops.
void Suspend() {
  if (!in_screen_mode) return;
  LeaveScreenMode();
  suspended = true;
}

// Continued: raw mode again, and the whole screen drawn again from the model
// (the shell may have written over it, or reset the terminal).
void Resume() {
  if (!in_screen_mode && !suspended) return;
  if (suspended) {
    // The settings to go back to at the end are those found now.
    (void)::tcgetattr(Descriptor(), &saved_settings);
    suspended = false;
    in_screen_mode = true;
    io::WatchInput(Descriptor());
    ArmEmergency();
  }
  (void)SetSettings(RawSettings(saved_settings));
  if (last_screen != nullptr) (void)RedrawAll(*last_screen);
}

}  // namespace

void ResetDrawn(DrawnScreen& drawn, const Screen& screen) {
  ScreenRow blank;
  blank.fill(Cell{' ', screen.normal_attribute});
  drawn.rows.fill(blank);
  drawn.column = 1;
  drawn.line = 1;
  drawn.bold = false;
  drawn.attributes_known = true;
  drawn.bells = screen.bells;
}

std::string_view RenderChanges(const Screen& screen, DrawnScreen& drawn, DrawBuffer& out) {
  out.Clear();
  for (int line = 1; line <= kScreenLines; ++line) {
    const ScreenRow& row = screen.rows[line - 1];
    ScreenRow& shown = drawn.rows[line - 1];
    if (row == shown) continue;
    int last_change = kScreenColumns;
    while (row[last_change - 1] == shown[last_change - 1]) --last_change;
    for (int column = 1; column <= last_change; ++column) {
      if (row[column - 1] == shown[column - 1]) continue;
      if (ClearsToLineEnd(row, column, last_change)) {
        ClearRest(out, drawn, row, column, line);
        break;
      }
      DrawCell(out, drawn, row[column - 1], column, line);
    }
  }
  MoveCursor(out, drawn, screen.column, screen.line);
  // One bell for each the model rang (at most a few between two key reads;
  // the buffer's end bounds a pathological burst).
  for (unsigned long i = drawn.bells; i != screen.bells; ++i) out.Append('\a');
  drawn.bells = screen.bells;
  return out.view();
}

ScreenModeRefusal EnterScreenMode(int& columns, int& lines) {
  columns = lines = 0;
  if (in_screen_mode) return ScreenModeRefusal::kNone;
  if (!::isatty(STDIN_FILENO) || !Open()) return ScreenModeRefusal::kNoTerminal;
  LoadCapabilities(true);
  TerminalSize(Descriptor(), columns, lines);
  if (columns < kScreenColumns || lines < kScreenLines) return ScreenModeRefusal::kTooSmall;
  if (::tcgetattr(Descriptor(), &saved_settings) != 0) return ScreenModeRefusal::kNoTerminal;
  if (SetSettings(RawSettings(saved_settings)) != 0) return ScreenModeRefusal::kNoTerminal;
  erase_character = saved_settings.c_cc[VERASE] != _POSIX_VDISABLE ? saved_settings.c_cc[VERASE]
                                                                   : std::uint8_t{127};
  in_screen_mode = true;
  static bool handlers_set = false;
  if (!handlers_set) {
    // Also a crash or an exit that does not unwind leaves the terminal usable.
    std::atexit(LeaveAtExit);
    std::set_terminate(LeaveAndTerminate);
    handlers_set = true;
  }
  // Every wait also watches the keyboard, so that Ctrl-C ends it; the other
  // keys typed meanwhile are kept for the next question.
  io::WatchInput(Descriptor());
  io::SetJobControl(Suspend, Resume);
  signals::CatchJobControl();
  ArmEmergency();
  // What the terminal showed is scrolled up into its history (not lost), so
  // that the drawing starts from a blank screen with the cursor at the top.
  Screen blank;
  ResetScreen(blank);
  ResetDrawn(drawn, blank);
  DrawBuffer& out = draw_buffer;
  out.Clear();
  char address[16];
  out.Append(AttributesOff());
  out.Append(CursorAddress(1, lines, address));
  for (int i = 0; i < lines; ++i) out.Append('\n');
  out.Append(CursorAddress(1, 1, address));
  (void)WriteAll(out.view());
  return ScreenModeRefusal::kNone;
}

bool InScreenMode() {
  return in_screen_mode;
}

int DrawChanges(const Screen& screen) {
  if (!in_screen_mode) return 0;
  last_screen = &screen;
  if (drawing) {
    // Continued during this very drawing: it is all drawn again after it.
    ForgetDrawn(drawn);
    redraw_after_drawing = true;
    return 0;
  }
  drawing = true;
  int error = 0;
  do {
    redraw_after_drawing = false;
    std::string_view bytes = RenderChanges(screen, drawn, draw_buffer);
    if (bytes.empty()) break;
    error = WriteAll(bytes);
    if (error != 0) ForgetDrawn(drawn);
  } while (error == 0 && redraw_after_drawing && in_screen_mode);
  drawing = false;
  return error;
}

int RedrawAll(const Screen& screen) {
  ForgetDrawn(drawn);
  return DrawChanges(screen);
}

void LeaveScreenMode() {
  if (!in_screen_mode) return;
  in_screen_mode = false;
  io::WatchInput(-1);
  // The shell prompt comes on the line below the drawn area.
  FixedText<64> out;
  char address[16];
  out.Append(AttributesOff());
  out.Append(CursorAddress(1, kScreenLines, address));
  out.Append("\r\n");
  (void)WriteAll(out.view());
  (void)SetSettings(saved_settings);
  signals::ClearEmergencyTerminal();
}

int ReadByte(int timeout_ms, std::uint8_t& byte, bool& got) {
  got = false;
  if (Descriptor() < 0) return EBADF;
  // Keys typed while the program waited for something else come first.
  if (io::TakeTypedAhead(byte)) {
    got = true;
    return 0;
  }
  for (;;) {
    int error = io::Wait(Descriptor(), POLLIN, timeout_ms);
    if (error == ETIMEDOUT) return 0;
    if (error != 0) return error;
    ssize_t count = ::read(Descriptor(), &byte, 1);
    if (count == 1) {
      got = true;
      return 0;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (count < 0 && errno == EINTR) {
      if (signals::Interrupted()) return EINTR;
      continue;
    }
    // The terminal has gone (hung up): no key will come.
    return count == 0 ? EIO : errno;
  }
}

std::uint8_t EraseCharacter() {
  return erase_character;
}

}  // namespace platform::terminal
