#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
bool plain_is_terminal = false;  // plain_descriptor is a terminal
Screen screen;

// Bytes for the terminal, gathered during one console operation and written
// with one write at its end.
FixedText<4096> pending_bytes;
bool bold_shown = false;
bool plain_line_dirty = false;  // plain text: the cursor's line holds something unwritten

void Queue(std::string_view bytes) {
  pending_bytes.Append(bytes);
}

// A terminal that has gone away (its window closed, the connection dropped)
// answers every write with EIO, some devices with ENXIO.
bool TerminalGone(int error) {
  return error == EIO || error == ENXIO;
}

int FlushPendingToTerminal() {
  int error = pending_bytes.empty() ? 0 : terminal::WriteAll(pending_bytes.view());
  pending_bytes.Clear();
  return error;
}

int FlushPlainRows() {
  int error = pending_bytes.empty() ? 0 : io::WriteAll(plain_descriptor, pending_bytes.view());
  pending_bytes.Clear();
  // Nothing can show the screen any more; the run goes on without it.
  if (plain_is_terminal && TerminalGone(error)) {
    output = Output::kModelOnly;
    return 0;
  }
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

bool RowHolds(const ScreenRow& row) {
  return std::any_of(row.begin(), row.end(),
                     [](const Cell& cell) { return cell.character != ' '; });
}

// Automatic mode on a terminal: what is pending goes out. A terminal that has
// gone away is dropped and the run goes on as it does without one: the
// screen goes on as plain text, from the line the write failed on (finished:
// that line, when the write ended it).
int FlushStream(const ScreenRow* finished) {
  int error = FlushPendingToTerminal();
  if (!TerminalGone(error)) return error;
  output = Output::kPlainText;
  bold_shown = false;
  if (finished != nullptr) {
    plain_line_dirty = false;
    return QueuePlainRow(*finished);
  }
  plain_line_dirty = RowHolds(screen.rows[screen.line - 1]);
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
      // Each line goes out as it ends, so that none is lost when the
      // terminal goes away.
      return screen.left_line ? FlushStream(&screen.left_row) : 0;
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
    int error = FlushStream(nullptr);
    if (error != 0 && result == 0) result = error;
  }
  return result;
}

}  // namespace

void Prepare(Output chosen, int plain_fd) {
  output = chosen;
  plain_descriptor = plain_fd;
  plain_is_terminal = ::isatty(plain_fd) == 1;
  signals::ClearEnding();
  ResetScreen(screen);
  pending_bytes.Clear();
  bold_shown = false;
  plain_line_dirty = false;
}

void Finish() {
  if (output == Output::kTerminalStream) {
    if (bold_shown) Queue(terminal::AttributesOff());
    bold_shown = false;
    (void)FlushStream(nullptr);  // may turn to plain text
  }
  if (output == Output::kPlainText) {
    if (plain_line_dirty) (void)QueuePlainRow(screen.rows[screen.line - 1]);
    plain_line_dirty = false;
    (void)FlushPlainRows();
  }
  if (output == Output::kTerminalScreen) {
    (void)Flush();
    terminal::LeaveScreenMode();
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
  signals::Clear();
  signals::MarkEnding();
  if (signal_number == SIGINT) {
    for (char c : std::string_view("^C\r\n")) (void)Put(static_cast<std::uint8_t>(c));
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
