#include "tests/support/screen_text.h"

namespace testing_support {

std::string ScreenLine(const platform::Screen& screen, int line) {
  std::string text;
  for (int column = 0; column < screen.columns; ++column)
    text.push_back(static_cast<char>(screen.rows[line - 1][column].character));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ScreenText(const platform::Screen& screen) {
  std::string text;
  for (int line = 1; line <= screen.lines; ++line) {
    text += ScreenLine(screen, line);
    text += '\n';
  }
  return text;
}

std::string IntensityLine(const platform::Screen& screen, int line) {
  std::string marks;
  for (int column = 0; column < screen.columns; ++column) {
    const platform::Cell& cell = screen.rows[line - 1][column];
    marks.push_back((cell.attribute & platform::kIntensityBit) != 0 ? 'H' : '.');
  }
  return marks;
}

std::vector<std::uint8_t> Keys(std::string_view typed) {
  return {typed.begin(), typed.end()};
}

}  // namespace testing_support
