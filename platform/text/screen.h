// The text screen as a grid of cells (character and attribute) with a
// cursor, behaving like the DOS console the program was written for: 80x25,
// unless a program sizes it to a larger window (up to 255x100). The console
// writes into this model; the terminal and the plain-text output are both
// drawn from it.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// The size every screen starts with, and the least a terminal must have.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenLines = 25;
// The room the grid has for a larger window.
inline constexpr int kMaxScreenColumns = 255;
inline constexpr int kMaxScreenLines = 100;

// Text attributes are DOS attribute bytes: bit 3 is the intensity bit.
inline constexpr std::uint8_t kNormalAttribute = 0x07;
inline constexpr std::uint8_t kIntensityBit = 0x08;
// Dark grey on black, and black on light grey (reverse video); a terminal
// shows them dim and reversed.
inline constexpr std::uint8_t kDimAttribute = 0x08;
inline constexpr std::uint8_t kReverseAttribute = 0x70;

inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kCarriageReturn = 13;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = kNormalAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using ScreenRow = std::array<Cell, kMaxScreenColumns>;

struct Screen {
  std::array<ScreenRow, kMaxScreenLines> rows{};
  int columns = kScreenColumns;  // the size in use
  int lines = kScreenLines;
  int column = 1;  // cursor, 1 to columns
  int line = 1;    // cursor, 1 to lines
  std::uint8_t attribute = kNormalAttribute;
  std::uint8_t normal_attribute = kNormalAttribute;
  unsigned long bells = 0;  // how often the bell has sounded

  // Set by PutCharacter when the cursor moved down off its line (a line feed,
  // or a wrap after the last column); left_row is that line as it stood, kept
  // before a scroll could take it away.
  bool left_line = false;
  ScreenRow left_row{};
};

// An 80x25 screen, blank in the normal attribute. Only the rows in use hold
// the screen: the grid's rows beyond them are blanked when a resize takes
// them in.
void ResetScreen(Screen& screen, std::uint8_t normal_attribute = kNormalAttribute);
// The size in use, kept between 80x25 and the grid's room; the cells of the
// new size are blanked, the cursor goes to column 1 of line 1.
void ResizeScreen(Screen& screen, int columns, int lines);
// Whether two rows hold the same cells in their first columns.
bool SameCells(const ScreenRow& first, const ScreenRow& second, int columns);
// Blanks the rows in use, all of each row.
void ClearScreen(Screen& screen);
// A position off the screen is ignored.
void MoveCursor(Screen& screen, int column, int line);
void ClearToEndOfLine(Screen& screen);
void SetHighIntensity(Screen& screen);
void SetLowIntensity(Screen& screen);
void SetNormalIntensity(Screen& screen);
// Writes one character with the console's control codes: bell, backspace,
// line feed and carriage return act; every other code is shown.
void PutCharacter(Screen& screen, std::uint8_t character);

const Cell& CellAt(const Screen& screen, int column, int line);

}  // namespace platform
