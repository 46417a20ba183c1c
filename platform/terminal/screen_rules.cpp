/*
 * Stateless rules for showing a screen: StyleOf and Glyph settle how one cell looks, and
 * LineEndWhenLeaving uses Holds to find text that a prompt could overwrite.
 */
#include "platform/terminal/screen_rules.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal/terminal.h"
#include "platform/text/ascii.h"

namespace platform::terminal {

std::string_view TooSmallMessage(int columns, int lines, char (&buffer)[kScreenColumns + 1]) {
  int length =
      std::snprintf(buffer, sizeof buffer,
                    "This program needs 80x25 and waits: the terminal is %dx%d", columns, lines);
  // snprintf returns the length the whole text would need, or a negative number on failure; the
  // clamp keeps the view inside the buffer.
  auto written =
      static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1));
  std::string_view message(buffer, written);
  if (columns > 0) message = message.substr(0, static_cast<std::size_t>(columns));
  return message;
}

char Glyph(std::uint8_t character) {
  return Shown(static_cast<char>(character));
}

std::uint8_t StyleOf(std::uint8_t attribute) {
  std::uint8_t style = kPlain;
  if ((attribute & 0x70) != 0) style |= kReverse;
  // A background makes the masked value nonzero, so reverse can pair with bold but never with dim.
  if ((attribute & kIntensityBit) != 0) style |= (attribute & 0x77) == 0 ? kDim : kBold;
  return style;
}

bool Holds(const ScreenRow& row, int from_column, int columns) {
  for (int column = from_column; column <= columns; ++column) {
    if (row[column - 1].character != ' ') return true;
  }
  return false;
}

LeavingLineEnd LineEndWhenLeaving(const std::array<ScreenRow, kMaxScreenLines>& rows, int columns,
                                  int lines, int column, int line, bool cursor_known) {
  int last = 0;
  for (int at = lines; at >= 1 && last == 0; --at) {
    if (Holds(rows[at - 1], 1, columns)) last = at;
  }
  bool needed = !cursor_known || Holds(rows[line - 1], column, columns) || last > line;
  return {.needed = needed, .after_line = last};
}

}  // namespace platform::terminal
