// The drawing of the screen model on a terminal, apart from the terminal
// itself: what a drawing sends, from the model and what the terminal shows
// as far as the program knows. Nothing here writes.
#include "platform/terminal/drawing.h"

#include <algorithm>
#include <string_view>

#include "platform/terminal/screen_rules.h"
#include "platform/terminal/terminal.h"

namespace platform::terminal {
namespace {

void SwitchStyle(DrawBuffer& out, std::uint8_t style) {
  out.Append(AttributesOff());
  if ((style & kBold) != 0) out.Append(BoldOn());
  if ((style & kDim) != 0) out.Append(DimOn());
  if ((style & kReverse) != 0) out.Append(ReverseOn());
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
        if (StyleOf(row[c - 1].attribute) != drawn.style || row[c - 1].attribute == 0xFF)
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
  if (StyleOf(cell.attribute) != drawn.style || !drawn.attributes_known) {
    // The patchers' screen switches between plain and bold alone.
    if (drawn.attributes_known && drawn.style == kPlain && StyleOf(cell.attribute) == kBold) {
      out.Append(BoldOn());
    } else {
      SwitchStyle(out, StyleOf(cell.attribute));
    }
    drawn.style = StyleOf(cell.attribute);
    drawn.attributes_known = true;
  }
  out.Append(Glyph(cell.character));
  drawn.rows[line - 1][column - 1] = cell;
  // After the last column the terminal's cursor waits to wrap: its place is
  // not known until it is addressed again.
  drawn.column = column < drawn.columns ? column + 1 : 0;
}

// Whether the changes from column to last_change are better made by
// clearing to the end of the line: the model's line is blank from there on
// (in the normal attribute), and writing the blanks would take more bytes.
bool ClearsToLineEnd(const ScreenRow& row, int columns, int column, int last_change) {
  if (last_change - column + 1 <= static_cast<int>(ClearLineEnd().size())) return false;
  for (int c = column; c <= columns; ++c) {
    if (row[c - 1].character != ' ' || StyleOf(row[c - 1].attribute) != kPlain) return false;
  }
  return true;
}

void ClearRest(DrawBuffer& out, DrawnScreen& drawn, const ScreenRow& row, int column, int line) {
  MoveCursor(out, drawn, column, line);
  // The line is cleared in the current attributes: normal ones.
  if (drawn.style != kPlain || !drawn.attributes_known) {
    out.Append(AttributesOff());
    drawn.style = kPlain;
    drawn.attributes_known = true;
  }
  out.Append(ClearLineEnd());
  for (int c = column; c <= drawn.columns; ++c) drawn.rows[line - 1][c - 1] = row[c - 1];
}

// A terminal just cleared to blanks in the normal attribute, of the size
// given, the cursor at the top left; the bells rung stay counted. Only the
// rows of that size are blanked: no drawing looks beyond them.
void ClearDrawn(DrawnScreen& drawn, int columns, int lines, std::uint8_t normal_attribute) {
  ScreenRow blank;
  blank.fill(Cell{' ', normal_attribute});
  std::fill_n(drawn.rows.begin(), lines, blank);
  drawn.columns = columns;
  drawn.lines = lines;
  drawn.column = 1;
  drawn.line = 1;
  drawn.style = kPlain;
  drawn.attributes_known = true;
}

}  // namespace

// Cells that match no model cell, so that everything is drawn again.
void ForgetDrawn(DrawnScreen& drawn) {
  ScreenRow unknown;
  unknown.fill(Cell{0, 0xFF});
  std::fill_n(drawn.rows.begin(), drawn.lines, unknown);
  drawn.column = 0;
  drawn.line = 0;
  drawn.attributes_known = false;
}

void ResetDrawn(DrawnScreen& drawn, const Screen& screen) {
  ClearDrawn(drawn, screen.columns, screen.lines, screen.normal_attribute);
  drawn.bells = screen.bells;
}

void ResetDrawnToStart(DrawnScreen& drawn) {
  ClearDrawn(drawn, kScreenColumns, kScreenLines, kNormalAttribute);
  drawn.bells = 0;
}

void AppendBells(const Screen& screen, DrawnScreen& drawn, DrawBuffer& out) {
  // One bell for each the model rang (at most a few between two key reads;
  // the buffer's end bounds a pathological burst).
  for (unsigned long i = drawn.bells; i != screen.bells; ++i) out.Append('\a');
  drawn.bells = screen.bells;
}

namespace {

void AppendChanges(const Screen& screen, DrawnScreen& drawn, DrawBuffer& out) {
  for (int line = 1; line <= screen.lines; ++line) {
    const ScreenRow& row = screen.rows[line - 1];
    ScreenRow& shown = drawn.rows[line - 1];
    if (SameCells(row, shown, screen.columns)) continue;
    int last_change = screen.columns;
    while (row[last_change - 1] == shown[last_change - 1]) --last_change;
    for (int column = 1; column <= last_change; ++column) {
      if (row[column - 1] == shown[column - 1]) continue;
      if (ClearsToLineEnd(row, screen.columns, column, last_change)) {
        ClearRest(out, drawn, row, column, line);
        break;
      }
      DrawCell(out, drawn, row[column - 1], column, line);
    }
  }
  MoveCursor(out, drawn, screen.column, screen.line);
  AppendBells(screen, drawn, out);
}

}  // namespace

std::string_view RenderChanges(const Screen& screen, DrawnScreen& drawn, DrawBuffer& out) {
  // A screen sized anew is drawn whole.
  if (screen.columns != drawn.columns || screen.lines != drawn.lines)
    return RenderWhole(screen, drawn, out);
  out.Clear();
  AppendChanges(screen, drawn, out);
  return out.view();
}

std::string_view RenderWhole(const Screen& screen, DrawnScreen& drawn, DrawBuffer& out) {
  out.Clear();
  out.Append(AttributesOff());
  out.Append(ClearAll());
  ClearDrawn(drawn, screen.columns, screen.lines, screen.normal_attribute);
  AppendChanges(screen, drawn, out);
  return out.view();
}

std::string_view RenderTooSmall(int columns, int lines, DrawnScreen& drawn, DrawBuffer& out) {
  char text[kScreenColumns + 1];
  std::string_view message = TooSmallMessage(columns, lines, text);
  out.Clear();
  out.Append(AttributesOff());
  out.Append(ClearAll());
  out.Append(message);
  out.Append("\r\n");
  ClearDrawn(drawn, kScreenColumns, kScreenLines, kNormalAttribute);
  for (std::size_t i = 0; i < message.size(); ++i)
    drawn.rows[0][i].character = static_cast<std::uint8_t>(message[i]);
  drawn.column = 1;
  drawn.line = 2;
  return out.view();
}

std::string_view LineEndOnLeaving(const DrawnScreen& drawn, char* buffer) {
  bool cursor_known = drawn.line >= 1 && drawn.column >= 1;
  LeavingLineEnd end = LineEndWhenLeaving(drawn.rows, drawn.columns, drawn.lines, drawn.column,
                                          drawn.line, cursor_known);
  if (!end.needed) return {};
  if (cursor_known && end.after_line == drawn.line) return "\r\n";
  int last = end.after_line;
  if (last == 0) return CursorAddress(1, 1, buffer);
  std::size_t length = CursorAddress(1, last, buffer).size();
  buffer[length] = '\r';
  buffer[length + 1] = '\n';
  return {buffer, length + 2};
}

}  // namespace platform::terminal
