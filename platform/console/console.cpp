#include "platform/console/console.h"

#include <cerrno>

#include "platform/io/io.h"
#include "platform/process/signals.h"
#include "platform/terminal/screen_rules.h"
#include "platform/terminal/terminal.h"
#include "platform/text/fixed_text.h"

namespace platform::console {
namespace {

// The console: where its output goes, the screen model, and what is still
// to be written.
struct Console {
  Output output = Output::kModelOnly;
  int plain_descriptor = 2;
  bool plain_is_terminal = false;  // plain_descriptor is a terminal
  int stream_descriptor = -1;      // kTerminalStream: the terminal's, unless given
  Screen screen;
  // Bytes for the terminal, gathered during one console operation and written
  // with one write at its end.
  FixedText<4096> pending_bytes;
  bool bold_shown = false;
  bool plain_line_dirty = false;  // plain text: the cursor's line holds something unwritten
};
Console state;

void Queue(std::string_view bytes) {
  state.pending_bytes.Append(bytes);
}

// A terminal that has gone away (its window closed, the connection dropped)
// answers every write with EIO, some devices with ENXIO.
bool TerminalGone(int error) {
  return error == EIO || error == ENXIO;
}

int FlushPendingToTerminal() {
  int error = 0;
  if (!state.pending_bytes.empty()) {
    error = state.stream_descriptor >= 0
                ? io::WriteAll(state.stream_descriptor, state.pending_bytes.view())
                : terminal::WriteAll(state.pending_bytes.view());
  }
  state.pending_bytes.Clear();
  return error;
}

int FlushPlainRows() {
  int error = state.pending_bytes.empty()
                  ? 0
                  : io::WriteAll(state.plain_descriptor, state.pending_bytes.view());
  state.pending_bytes.Clear();
  // Nothing can show the screen any more; the run goes on without it.
  if (state.plain_is_terminal && TerminalGone(error)) {
    state.output = Output::kModelOnly;
    return 0;
  }
  return error;
}

// Plain text: the finished lines are gathered and written together when the
// program is about to do something that may take a while (Flush),
// and at its end.
int QueuePlainRow(const ScreenRow& row) {
  FixedText<kMaxScreenColumns + 1> text;
  for (int column = 0; column < state.screen.columns; ++column)
    text.Append(terminal::Glyph(row[column].character));
  while (!text.empty() && text[text.size() - 1] == ' ') text.RemoveLast();
  text.Append('\n');
  int error = 0;
  if (state.pending_bytes.size() + text.size() > state.pending_bytes.kCapacity)
    error = FlushPlainRows();
  Queue(text.view());
  return error;
}

// Automatic mode on a terminal: what is pending goes out. A terminal that has
// gone away is dropped and the run goes on as it does without one: the
// screen goes on as plain text, from the line the write failed on (finished:
// that line, when the write ended it).
int FlushStream(const ScreenRow* finished) {
  int error = FlushPendingToTerminal();
  if (!TerminalGone(error)) return error;
  state.output = Output::kPlainText;
  state.bold_shown = false;
  if (finished != nullptr) {
    state.plain_line_dirty = false;
    return QueuePlainRow(*finished);
  }
  state.plain_line_dirty =
      terminal::Holds(state.screen.rows[state.screen.line - 1], 1, state.screen.columns);
  return 0;
}

void StreamCharacter(std::uint8_t character, int column_before) {
  switch (character) {
    case kBell:
      Queue("\a");
      return;
    case kBackspace:
      if (column_before > 1) Queue("\b");
      return;
    case kLineFeed: {
      // The terminal's output processing may turn a line feed into a carriage
      // return and a line feed; the column is set again to keep it.
      Queue("\n");
      char buffer[16];
      if (state.screen.column > 1) Queue(terminal::ColumnAddress(state.screen.column, buffer));
      return;
    }
    case kCarriageReturn:
      Queue("\r");
      return;
    default:
      break;
  }
  bool bold = (state.screen.attribute & kIntensityBit) != 0;
  if (bold != state.bold_shown) {
    Queue(bold ? terminal::BoldOn() : terminal::AttributesOff());
    state.bold_shown = bold;
  }
  char glyph = terminal::Glyph(character);
  Queue(std::string_view(&glyph, 1));
  // The model wraps after column 80 at once, as the DOS screen did; a terminal
  // would wait for the next character, so the line end is written here.
  if (state.screen.left_line) Queue("\r\n");
}

int Put(std::uint8_t character) {
  int column_before = state.screen.column;
  PutCharacter(state.screen, character);
  switch (state.output) {
    case Output::kPlainText:
      if (state.screen.left_line) {
        state.plain_line_dirty = false;
        return QueuePlainRow(state.screen.left_row);
      }
      if (character != kBell) state.plain_line_dirty = true;
      return 0;
    case Output::kTerminalStream:
      StreamCharacter(character, column_before);
      // Each line goes out as it ends, so that none is lost when the
      // terminal goes away.
      return state.screen.left_line ? FlushStream(&state.screen.left_row) : 0;
    case Output::kModelOnly:
    case Output::kTerminalScreen:
      return 0;
  }
  return 0;
}

int WriteText(std::string_view text) {
  // A noted signal ends the run: nothing more is written until it is acted on.
  if (signals::Pending() != 0) return EINTR;
  int result = 0;
  for (char c : text) {
    int error = Put(static_cast<std::uint8_t>(c));
    if (error != 0 && result == 0) result = error;
  }
  if (state.output == Output::kTerminalStream) {
    int error = FlushStream(nullptr);
    if (error != 0 && result == 0) result = error;
  }
  return result;
}

}  // namespace

void Prepare(Output chosen, int plain_fd, int stream_fd) {
  state.output = chosen;
  state.plain_descriptor = plain_fd;
  state.plain_is_terminal = io::IsTerminal(plain_fd);
  state.stream_descriptor = stream_fd;
  signals::ClearEnding();
  ResetScreen(state.screen);
  state.pending_bytes.Clear();
  state.bold_shown = false;
  state.plain_line_dirty = false;
}

void Finish() {
  if (state.output == Output::kTerminalStream) {
    if (state.bold_shown) Queue(terminal::AttributesOff());
    state.bold_shown = false;
    (void)FlushStream(nullptr);  // may turn to plain text
  }
  if (state.output == Output::kPlainText) {
    if (state.plain_line_dirty) (void)QueuePlainRow(state.screen.rows[state.screen.line - 1]);
    state.plain_line_dirty = false;
    (void)FlushPlainRows();
  }
  if (state.output == Output::kTerminalScreen) {
    (void)Flush();
    terminal::LeaveScreenMode();
  }
}

Output CurrentOutput() {
  return state.output;
}
const Screen& Model() {
  return state.screen;
}

void Clear() {
  ClearScreen(state.screen);
}
void Resize(int columns, int lines) {
  ResizeScreen(state.screen, columns, lines);
}
void MoveTo(int column, int line) {
  MoveCursor(state.screen, column, line);
}
void ClearLineEnd() {
  ClearToEndOfLine(state.screen);
}
int CurrentLine() {
  return state.screen.line;
}
void HighIntensity() {
  SetHighIntensity(state.screen);
}
void LowIntensity() {
  SetLowIntensity(state.screen);
}
void NormalIntensity() {
  SetNormalIntensity(state.screen);
}
void SetAttribute(std::uint8_t attribute) {
  state.screen.attribute = attribute;
}

int Write(std::string_view text) {
  return WriteText(text);
}
int WriteCharacter(char character) {
  return WriteText(std::string_view(&character, 1));
}
int EndLine() {
  return WriteText("\r\n");
}

bool TerminalShowedCtrlC() {
  // Raw mode (interactive) echoes nothing, a terminal echoes no SIGINT that
  // came from another process, and plain text never shows the echo.
  bool to_terminal =
      state.output == Output::kTerminalStream || state.output == Output::kTerminalScreen;
  return to_terminal && signals::Pending() == signals::kCtrlBreak &&
         signals::PendingFromTerminal() && terminal::EchoesControlCharacters();
}

int Flush() {
  if (state.output == Output::kPlainText) return FlushPlainRows();
  if (state.output != Output::kTerminalScreen) return 0;
  return terminal::DrawChanges(state.screen);
}

}  // namespace platform::console
