// Interactive screen mode: the terminal in raw mode shows the screen model in
// its top-left corner (drawn by drawing.cpp). Before every key read only
// what changed since the last draw is sent, in one write; after a resize all
// of it. Job control: a stop gives the terminal back, a continue takes it
// again.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <utility>

#include "platform/io/io.h"
#include "platform/process/signals_posix.h"
#include "platform/process/system_calls.h"
#include "platform/terminal/drawing.h"
#include "platform/terminal/screen_rules.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_state.h"

namespace platform::terminal {
namespace {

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
  if (sys::calls.ioctl(fd, TIOCGWINSZ, &size) == 0) {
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
    if (sys::calls.tcsetattr(Descriptor(), TCSADRAIN, &settings) == 0) return 0;
    if (errno != EINTR) return errno;
  }
  return sys::calls.tcsetattr(Descriptor(), TCSANOW, &settings) == 0 ? 0 : errno;
}

// What a crash handler can still do for the terminal.
void ArmEmergency() {
  FixedText<64> reset;
  char address[16];
  reset.Append(AttributesOff());
  reset.Append(CursorAddress(1, kScreenLines, address));
  reset.Append("\r\n");
  signals::SetEmergencyTerminal(Descriptor(), state.saved_settings, reset.view());
}

// SIGTSTP: the terminal as it was, then the process stops.
void Suspend() {
  if (!state.in_screen_mode) return;
  LeaveScreenMode();
  state.suspended = true;
}

// A resize for the key read to report; the drawing after it is whole.
void NoteResizeToReport() {
  state.resize_to_report = true;
  state.whole_redraw = true;
}

// Continued: raw mode again, and the whole screen drawn again from the model
// (the shell may have written over it, or reset the terminal).
void Resume() {
  if (!state.in_screen_mode && !state.suspended) return;
  if (state.suspended) {
    // The settings to go back to at the end are those found now.
    (void)sys::calls.tcgetattr(Descriptor(), &state.saved_settings);
    state.suspended = false;
    state.in_screen_mode = true;
    io::WatchInput(state.watch, Descriptor());
    ArmEmergency();
  }
  (void)SetSettings(RawSettings(state.saved_settings));
  // The window may have been resized while the shell had the terminal: the
  // program that sizes its screen sizes it anew.
  if (state.report_resizes) {
    NoteResizeToReport();
    return;
  }
  if (state.last_screen != nullptr) (void)RedrawAll(*state.last_screen);
}

// A resize noted since the last look: drawn whole, and first reported to the
// key read where the program hears of resizes.
void TakeNotedResize() {
  if (!signals::TakeResize()) return;
  if (state.report_resizes) {
    NoteResizeToReport();
  } else {
    state.whole_redraw = true;
  }
}

// A resize noted during a wait: the screen is drawn again at once, not only
// at the next key read.
void RedrawAfterResize() {
  if (state.in_screen_mode && state.report_resizes) {
    TakeNotedResize();
  } else if (state.in_screen_mode && state.last_screen != nullptr) {
    (void)DrawChanges(*state.last_screen);
  } else {
    (void)signals::TakeResize();  // nothing to draw it on
  }
}

}  // namespace

ScreenModeRefusal EnterScreenMode(int& columns, int& lines) {
  columns = lines = 0;
  if (state.in_screen_mode) return ScreenModeRefusal::kNone;
  if (!sys::calls.isatty(STDIN_FILENO) || !Open()) return ScreenModeRefusal::kNoTerminal;
  LoadCapabilities(true);
  TerminalSize(Descriptor(), columns, lines);
  if (columns < kScreenColumns || lines < kScreenLines) return ScreenModeRefusal::kTooSmall;
  if (sys::calls.tcgetattr(Descriptor(), &state.saved_settings) != 0)
    return ScreenModeRefusal::kNoTerminal;
  if (SetSettings(RawSettings(state.saved_settings)) != 0) return ScreenModeRefusal::kNoTerminal;
  state.erase_character = state.saved_settings.c_cc[VERASE] != _POSIX_VDISABLE
                              ? state.saved_settings.c_cc[VERASE]
                              : std::uint8_t{127};
  state.in_screen_mode = true;
  state.too_small = false;
  state.report_resizes = false;
  state.resize_to_report = false;
  signals::WatchResize();
  if (!state.exit_handlers_set) {
    // Also a crash or an exit that does not unwind leaves the terminal usable.
    std::atexit(LeaveAtExit);
    std::set_terminate(LeaveAndTerminate);
    state.exit_handlers_set = true;
  }
  // Every wait also watches the keyboard, so that Ctrl-C ends it; the other
  // keys typed meanwhile are kept for the next question. A stop, a continue
  // or a resize that ends one is acted on here.
  state.watch.act_on_job_control = ActOnJobControl;
  io::WatchInput(state.watch, Descriptor());
  signals::CatchJobControl();
  ArmEmergency();
  // What the terminal showed is scrolled up into its history (not lost), so
  // that the drawing starts from a blank screen with the cursor at the top.
  ResetDrawnToStart(state.drawn);
  DrawBuffer& out = state.draw_buffer;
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
  return state.in_screen_mode;
}

bool WindowSize(int& columns, int& lines) {
  columns = lines = 0;
  if (Descriptor() < 0) return false;
  TerminalSize(Descriptor(), columns, lines);
  return columns > 0 && lines > 0;
}

void ReportResizes() {
  if (state.in_screen_mode) state.report_resizes = true;
}

bool ResizeToReport() {
  if (state.in_screen_mode && state.report_resizes) TakeNotedResize();
  return state.resize_to_report;
}

void ResizeReported() {
  state.resize_to_report = false;
}

namespace {

// Brings the terminal up to date after a resize: the whole screen, or the
// line saying it is too small.
int Redraw(const Screen& screen) {
  int columns = 0;
  int lines = 0;
  TerminalSize(Descriptor(), columns, lines);
  state.too_small = columns < screen.columns || lines < screen.lines;
  if (state.too_small) {
    (void)RenderTooSmall(columns, lines, state.drawn, state.draw_buffer);
    AppendBells(screen, state.drawn, state.draw_buffer);
  } else {
    (void)RenderWhole(screen, state.drawn, state.draw_buffer);
  }
  int error = WriteAll(state.draw_buffer.view());
  if (error != 0) ForgetDrawn(state.drawn);
  return error;
}

}  // namespace

int DrawChanges(const Screen& screen) {
  if (!state.in_screen_mode) return 0;
  state.last_screen = &screen;
  // A resize, or a continue after a stop, asks for the whole screen; one
  // that the program is to hear of first waits for its screen sized anew.
  TakeNotedResize();
  // A screen sized anew while the terminal was too small is judged again.
  if (state.too_small &&
      (screen.columns != state.drawn.columns || screen.lines != state.drawn.lines)) {
    state.whole_redraw = true;
  }
  // A drawing under way takes it up when it is done.
  if (state.resize_to_report || state.drawing) return 0;
  state.drawing = true;
  int error = 0;
  for (;;) {
    if (std::exchange(state.whole_redraw, false)) {
      error = Redraw(screen);
    } else if (state.too_small) {
      // Nothing is drawn until the terminal is large enough; the bells ring.
      state.draw_buffer.Clear();
      AppendBells(screen, state.drawn, state.draw_buffer);
      error = state.draw_buffer.empty() ? 0 : WriteAll(state.draw_buffer.view());
    } else {
      std::string_view bytes = RenderChanges(screen, state.drawn, state.draw_buffer);
      error = bytes.empty() ? 0 : WriteAll(bytes);
      if (error != 0) ForgetDrawn(state.drawn);
    }
    TakeNotedResize();
    if (error != 0 || !state.whole_redraw || !state.in_screen_mode || state.resize_to_report) break;
  }
  state.drawing = false;
  return error;
}

int RedrawAll(const Screen& screen) {
  state.whole_redraw = true;
  return DrawChanges(screen);
}

void LeaveScreenMode() {
  if (!state.in_screen_mode) return;
  state.in_screen_mode = false;
  // A stop leaves screen mode for a while: the program still hears of
  // resizes when it is continued.
  state.resize_to_report = false;
  io::WatchInput(state.watch, -1);
  FixedText<64> out;
  char line_end[32];
  out.Append(AttributesOff());
  out.Append(LineEndOnLeaving(state.drawn, line_end));
  (void)WriteAll(out.view());
  (void)SetSettings(state.saved_settings);
  signals::ClearEmergencyTerminal();
}

int ReadByte(int timeout_ms, std::uint8_t& byte, bool& got) {
  got = false;
  if (Descriptor() < 0) return EBADF;
  // Keys typed while the program waited for something else come first.
  if (io::TakeTypedAhead(state.watch, byte)) {
    got = true;
    return 0;
  }
  for (;;) {
    int error = io::Wait(Descriptor(), POLLIN, timeout_ms);
    if (error == io::kJobControl) {
      ActOnJobControl();
      // The key read reports it.
      if (state.resize_to_report) return 0;
      continue;
    }
    if (error == ETIMEDOUT) return 0;
    if (error != 0) return error;
    ssize_t count = sys::calls.read(Descriptor(), &byte, 1);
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

void StopAsTyped() {
  if (!state.in_screen_mode) return;
  // The handler notes it as it notes a SIGTSTP from outside, unless the
  // signal is ignored.
  (void)sys::calls.raise(SIGTSTP);
  ActOnJobControl();
}

void ActOnJobControl() {
  state.watch.in_job_control = true;
  if (signals::TakeStopRequest()) {
    Suspend();
    signals::StopProcess();
    (void)signals::TakeContinued();  // our own continuation is answered here
    Resume();
  } else if (signals::TakeContinued()) {
    Resume();
  }
  // The drawing takes the resize up.
  if (signals::ResizePending()) RedrawAfterResize();
  state.watch.in_job_control = false;
}

std::uint8_t EraseCharacter() {
  return state.erase_character;
}

bool Utf8Input() {
  if (state.in_screen_mode && (state.saved_settings.c_iflag & IUTF8) != 0) return true;
  // The locale's character set, as the C library would choose it.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') continue;
    std::string_view locale(value);
    for (std::string_view utf8 : {"UTF-8", "utf-8", "UTF8", "utf8"}) {
      if (locale.find(utf8) != std::string_view::npos) return true;
    }
    return false;
  }
  return false;
}

}  // namespace platform::terminal
