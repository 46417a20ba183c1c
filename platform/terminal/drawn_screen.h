// What the terminal shows, as far as the program knows, and the buffer a
// drawing is made in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/text/fixed_text.h"
#include "platform/text/screen.h"

namespace platform::terminal {

// What the terminal shows, as far as the program knows: the cells drawn, the
// size drawn in, the cursor (column 0 when unknown, as after a character in
// the last column), the style that is on (bold, dim, reverse: Style,
// screen_rules.h), and how many of the
// model's bells have been rung.
struct DrawnScreen {
  std::array<ScreenRow, kMaxScreenLines> rows{};
  int columns = kScreenColumns;
  int lines = kScreenLines;
  int column = 0;
  int line = 0;
  std::uint8_t style = 0;
  bool attributes_known = true;  // false after a failed write
  unsigned long bells = 0;
};
// The bytes of one drawing.
inline constexpr std::size_t kDrawBufferSize = kMaxScreenLines * kMaxScreenColumns * 40 + 1024;
using DrawBuffer = FixedText<kDrawBufferSize>;

}  // namespace platform::terminal
