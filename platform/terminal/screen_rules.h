// What both sides of the terminal decide alike about the screen they show:
// the text of a terminal too small for it, how a cell's attribute is shown,
// and where the shell's prompt may begin once the program leaves it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text/screen.h"

namespace platform::terminal {

// "This program needs 80x25 and waits: the terminal is 30x10", cut to the
// terminal's width (when it is known, above 0); written into buffer.
std::string_view TooSmallMessage(int columns, int lines, char (&buffer)[kScreenColumns + 1]);

// How a cell's attribute is shown, as flags: bold for the intensity bit,
// dim (dark grey) for the intensity bit alone, on black, reverse video for a
// background.
enum Style : std::uint8_t { kPlain = 0, kBold = 1, kDim = 2, kReverse = 4 };
std::uint8_t StyleOf(std::uint8_t attribute);

// The row holds something other than blanks from the column on.
bool Holds(const ScreenRow& row, int from_column, int columns);

// Where the line end on leaving the screen goes, so that the shell's prompt
// overwrites nothing the program showed: none when nothing stands from the
// cursor on; otherwise after the last line that holds something (0: none
// does), which may be the cursor's own.
struct LeavingLineEnd {
  bool needed = false;
  int after_line = 0;
};
// cursor_known: the cursor is at column, line; otherwise a line end is
// needed.
// rows holds lines rows of columns cells.
LeavingLineEnd LineEndWhenLeaving(const std::array<ScreenRow, kMaxScreenLines>& rows, int columns,
                                  int lines, int column, int line, bool cursor_known);

}  // namespace platform::terminal
