#include "platform/console.h"

#include <signal.h>

#include <cerrno>

#include "platform/faults.h"
#include "platform/fixed_text.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform::console {
namespace {

Output output = Output::kModelOnly;
int plain_descriptor = 2;
Screen screen;

// Bytes for the terminal, gathered during one console operation and written
// with one write at its end.
FixedText<4096> pending_bytes;
bool bold_shown = false;
bool plain_line_dirty = false;  // plain text: the cursor's line holds something unwritten

void Queue(std::string_view bytes) {
  pending_bytes.Append(bytes);
}

int FlushPendingToTerminal() {
  int error = pending_bytes.empty() ? 0 : terminal::WriteAll(pending_bytes.view());
  pending_bytes.Clear();
  return error;
}

int FlushPlainRows() {
  int error = pending_bytes.empty() ? 0 : io::WriteAll(plain_descriptor, pending_bytes.view());
  pending_bytes.Clear();
  return error;
}

// Plain text: the finished lines are gathered and written together when the
// program is about to do something that may take a while (Flush),
// and at its end.
int QueuePlainRow(const ScreenRow& row) {
  FixedText<kScreenColumns + 1> text;
  for (const Cell& cell : row) text.Append(terminal::Glyph(cell.character));
  while (!text.empty() && text[text.size() - 1] == ' ') text.RemoveLast();
  text.Append('\n');
  int error = 0;
  if (pending_bytes.size() + text.size() > pending_bytes.kCapacity) error = FlushPlainRows();
  Queue(text.view());
  return error;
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
      if (screen.column > 1) Queue(terminal::ColumnAddress(screen.column, buffer));
      return;
    }
    case kCarriageReturn:
      Queue("\r");
      return;
    default:
      break;
  }
  bool bold = (screen.attribute & kIntensityBit) != 0;
  if (bold != bold_shown) {
    Queue(bold ? terminal::BoldOn() : terminal::AttributesOff());
    bold_shown = bold;
  }
  char glyph = terminal::Glyph(character);
  Queue(std::string_view(&glyph, 1));
  // The model wraps after column 80 at once, as the DOS screen did; a terminal
  // would wait for the next character, so the line end is written here.
  if (screen.left_line) Queue("\r\n");
}

int Put(std::uint8_t character) {
  int column_before = screen.column;
  PutCharacter(screen, character);
  switch (output) {
    case Output::kPlainText:
      if (screen.left_line) {
        plain_line_dirty = false;
        return QueuePlainRow(screen.left_row);
      }
      if (character != kBell) plain_line_dirty = true;
      return 0;
    case Output::kTerminalStream:
      StreamCharacter(character, column_before);
      return 0;
    case Output::kModelOnly:
    case Output::kTerminalScreen:
      return 0;
  }
  return 0;
}

int WriteText(std::string_view text) {
  ActOnSignals();
  int injected = faults::Take(faults::Operation::kScreenWrite);
  if (injected != 0) return injected < 0 ? ENOSPC : injected;
  int result = 0;
  for (char c : text) {
    int error = Put(static_cast<std::uint8_t>(c));
    if (error != 0 && result == 0) result = error;
  }
  if (output == Output::kTerminalStream) {
    int error = FlushPendingToTerminal();
    if (error != 0 && result == 0) result = error;
  }
  return result;
}

}  // namespace

void Prepare(Output chosen, int plain_fd) {
  output = chosen;
  plain_descriptor = plain_fd;
  signals::ClearEnding();
  ResetScreen(screen);
  pending_bytes.Clear();
  bold_shown = false;
  plain_line_dirty = false;
}

void Finish() {
  switch (output) {
    case Output::kPlainText:
      if (plain_line_dirty) (void)QueuePlainRow(screen.rows[screen.line - 1]);
      plain_line_dirty = false;
      (void)FlushPlainRows();
      break;
    case Output::kTerminalStream:
      if (bold_shown) Queue(terminal::AttributesOff());
      bold_shown = false;
      (void)FlushPendingToTerminal();
      break;
    case Output::kTerminalScreen:
      (void)Flush();
      terminal::LeaveScreenMode();
      break;
    case Output::kModelOnly:
      break;
  }
}

Output CurrentOutput() {
  return output;
}
const Screen& Model() {
  return screen;
}

void Clear() {
  ClearScreen(screen);
}
void MoveTo(int column, int line) {
  MoveCursor(screen, column, line);
}
void ClearLineEnd() {
  ClearToEndOfLine(screen);
}
int CurrentLine() {
  return screen.line;
}
void HighIntensity() {
  SetHighIntensity(screen);
}
void LowIntensity() {
  SetLowIntensity(screen);
}
void NormalIntensity() {
  SetNormalIntensity(screen);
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

void ActOnSignals() {
  int signal_number = signals::Pending();
  if (signal_number == 0) return;
  // Ctrl-C typed at a terminal in cooked mode (automatic mode) has been
  // echoed as "^C" by the terminal itself, at the cursor: only the line end
  // is still to come. Raw mode (interactive) echoes nothing, and neither does
  // a terminal when the SIGINT came from another process.
  bool caret_shown = signal_number == SIGINT && signals::PendingFromTerminal() &&
                     output != Output::kModelOnly && terminal::EchoesControlCharacters();
  signals::Clear();
  signals::MarkEnding();
  if (signal_number == SIGINT) {
    std::string_view shown = caret_shown ? "\r\n" : "^C\r\n";
    for (char c : shown) (void)Put(static_cast<std::uint8_t>(c));
    if (output == Output::kTerminalStream) (void)FlushPendingToTerminal();
    EndProgram(255);
  }
  EndProgram(128 + signal_number);
}

int Flush() {
  if (output == Output::kPlainText) return FlushPlainRows();
  if (output != Output::kTerminalScreen) return 0;
  return terminal::DrawChanges(screen);
}

}  // namespace platform::console
