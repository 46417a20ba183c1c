/*
 * Keeps the screen model up to date: PutCharacter stores a cell or acts on a control code, and a
 * line feed or a filled row ends in LineFeed, which moves the cursor down or scrolls the grid. The
 * functions work on the caller's Screen and hold no state of their own. Cursor positions count
 * from 1 and the grid's indexes from 0, so an access by cursor subtracts one. Blanks take the
 * attribute current at that moment, so it must be set before a clear or a scroll.
 */
#include "platform/text/screen.h"

#include <algorithm>

namespace platform {
namespace {

ScreenRow BlankRow(std::uint8_t attribute) {
  ScreenRow row;
  row.fill(Cell{' ', attribute});
  return row;
}

void LineFeed(Screen& screen) {
  screen.left_line = true;
  screen.left_row = screen.rows[screen.line - 1];
  if (screen.line < screen.lines) {
    ++screen.line;
    return;
  }
  // Only the lines in use move up: with 25 of them, rows[0] to rows[23] take rows[1] to rows[24],
  // and rows[24] is blanked. The cursor stays on the last line.
  for (int i = 0; i + 1 < screen.lines; ++i) screen.rows[i] = screen.rows[i + 1];
  screen.rows[screen.lines - 1] = BlankRow(screen.attribute);
}

}  // namespace

void ResetScreen(Screen& screen, std::uint8_t normal_attribute) {
  // Field by field, in place: the grid has room for 255x100, and a run
  // touches only the rows of the size in use.
  screen.columns = kScreenColumns;
  screen.lines = kScreenLines;
  screen.normal_attribute = normal_attribute;
  screen.attribute = normal_attribute;
  screen.bells = 0;
  screen.left_line = false;
  // Comes last, as it reads the lines and the attribute set above.
  ClearScreen(screen);
}

void ResizeScreen(Screen& screen, int columns, int lines) {
  screen.columns = std::clamp(columns, kScreenColumns, kMaxScreenColumns);
  screen.lines = std::clamp(lines, kScreenLines, kMaxScreenLines);
  ClearScreen(screen);
}

bool SameCells(const ScreenRow& first, const ScreenRow& second, int columns) {
  return std::equal(first.begin(), first.begin() + columns, second.begin());
}

void ClearScreen(Screen& screen) {
  std::fill_n(screen.rows.begin(), screen.lines, BlankRow(screen.attribute));
  screen.column = 1;
  screen.line = 1;
}

void MoveCursor(Screen& screen, int column, int line) {
  if (column < 1 || column > screen.columns || line < 1 || line > screen.lines) return;
  screen.column = column;
  screen.line = line;
}

void ClearToEndOfLine(Screen& screen) {
  ScreenRow& row = screen.rows[screen.line - 1];
  for (int c = screen.column; c <= screen.columns; ++c) row[c - 1] = Cell{' ', screen.attribute};
}

void SetHighIntensity(Screen& screen) {
  screen.attribute |= kIntensityBit;
}
void SetLowIntensity(Screen& screen) {
  screen.attribute = static_cast<std::uint8_t>(screen.attribute & ~kIntensityBit);
}
void SetNormalIntensity(Screen& screen) {
  screen.attribute = screen.normal_attribute;
}

void PutCharacter(Screen& screen, std::uint8_t character) {
  // Cleared at each call, so left_line speaks of the latest character alone.
  screen.left_line = false;
  switch (character) {
    case kBell:
      ++screen.bells;
      return;
    case kBackspace:
      if (screen.column > 1) --screen.column;
      return;
    case kLineFeed:
      LineFeed(screen);
      return;
    case kCarriageReturn:
      screen.column = 1;
      return;
    default:
      break;
  }
  screen.rows[screen.line - 1][screen.column - 1] = Cell{character, screen.attribute};
  // The wrap is immediate: after a character in column 80 of 80, the cursor already stands in
  // column 1 of the next line.
  if (screen.column < screen.columns) {
    ++screen.column;
    return;
  }
  screen.column = 1;
  LineFeed(screen);
}

const Cell& CellAt(const Screen& screen, int column, int line) {
  return screen.rows[line - 1][column - 1];
}

}  // namespace platform
