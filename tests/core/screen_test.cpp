// The console model, 80x25 or sized to a larger window: one table of cases, each a sequence of
// operations and what the screen shows after it.
#include "platform/text/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace platform;

// Control characters take the same path as letters, so a case can write a bell, backspace or line
// feed inside its text.
void Put(Screen& screen, std::string_view text) {
  for (char c : text) PutCharacter(screen, static_cast<std::uint8_t>(c));
}

std::string Line(const Screen& screen, int line) {
  std::string text;
  for (int column = 0; column < screen.columns; ++column)
    text.push_back(static_cast<char>(screen.rows[line - 1][column].character));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct Case {
  const char* name;
  std::function<void(Screen&)> act;
  int column;  // cursor afterwards
  int line;
  int checked_line;  // a line and what it must show
  std::string shows;
  // The default makes every case that names no count also check that no bell sounded.
  unsigned long bells = 0;
};

TEST(ScreenModel, BehavesLikeTheDosConsole) {
  const std::string eighty(80, 'x');
  const Case cases[] = {
      {"text advances the cursor", [](Screen& s) { Put(s, "abc"); }, 4, 1, 1, "abc"},
      {"column 80 wraps to the next line", [&](Screen& s) { Put(s, eighty); }, 1, 2, 1, eighty},
      {"the 81st character lands on line 2", [&](Screen& s) { Put(s, eighty + "y"); }, 2, 2, 2,
       "y"},
      {"bell sounds and takes no column", [](Screen& s) { Put(s, "a\ab"); }, 3, 1, 1, "ab", 1},
      {"backspace moves left without erasing", [](Screen& s) { Put(s, "ab\bc"); }, 3, 1, 1, "ac"},
      {"backspace never passes column 1", [](Screen& s) { Put(s, "\b\b\ba"); }, 2, 1, 1, "a"},
      {"backspace does not go back a line", [&](Screen& s) { Put(s, eighty + "\b"); }, 1, 2, 1,
       eighty},
      {"line feed keeps the column", [](Screen& s) { Put(s, "abc\nd"); }, 5, 2, 2, "   d"},
      {"carriage return goes to column 1", [](Screen& s) { Put(s, "abc\rX"); }, 2, 1, 1, "Xbc"},
      {"line feed on line 25 scrolls up",
       [](Screen& s) {
         Put(s, "top");
         MoveCursor(s, 1, 25);
         Put(s, "bottom\n");
       },
       7, 25, 24, "bottom"},
      {"scrolling drops line 1",
       [](Screen& s) {
         Put(s, "top\r\nsecond");
         MoveCursor(s, 1, 25);
         Put(s, "\n");
       },
       1, 25, 1, "second"},
      {"wrapping on line 25 scrolls",
       [&](Screen& s) {
         MoveCursor(s, 1, 25);
         Put(s, eighty);
       },
       1, 25, 24, eighty},
      {"clear screen blanks and homes",
       [](Screen& s) {
         Put(s, "abc\r\ndef");
         ClearScreen(s);
       },
       1, 1, 2, ""},
      {"a move off the screen is ignored",
       [](Screen& s) {
         MoveCursor(s, 5, 6);
         MoveCursor(s, 81, 1);
         MoveCursor(s, 1, 26);
         MoveCursor(s, 0, 3);
       },
       5, 6, 1, ""},
      {"clear to end of line keeps the cursor",
       [](Screen& s) {
         Put(s, "abcdef");
         MoveCursor(s, 3, 1);
         ClearToEndOfLine(s);
       },
       3, 1, 1, "ab"},
      {"a size is kept between 80x25 and 255x100",
       [](Screen& s) {
         ResizeScreen(s, 60, 500);
         MoveCursor(s, 80, 100);
         MoveCursor(s, 81, 101);
       },
       80, 100, 1, ""},
  };
  // Each of these starts on a screen sized to 120x40.
  const Case sized_cases[] = {
      {"wraps after column 120", [&](Screen& s) { Put(s, eighty + eighty); }, 41, 2, 1,
       eighty + std::string(40, 'x')},
      {"scrolls from line 40",
       [](Screen& s) {
         Put(s, "top\r\nsecond");
         MoveCursor(s, 1, 40);
         Put(s, "bottom\n");
       },
       7, 40, 39, "bottom"},
      {"moves down below line 25 without scrolling",
       [](Screen& s) {
         Put(s, "top");
         MoveCursor(s, 1, 30);
         Put(s, "x\n");
       },
       2, 31, 1, "top"},
      {"takes moves to its last cell only",
       [](Screen& s) {
         MoveCursor(s, 120, 40);
         MoveCursor(s, 121, 1);
         MoveCursor(s, 1, 41);
       },
       120, 40, 1, ""},
      {"a reset blanks the screen and sizes it 80x25 again",
       [](Screen& s) {
         Put(s, "abc");
         MoveCursor(s, 100, 30);
         ResetScreen(s);
       },
       1, 1, 1, ""},
      {"rows that a smaller size left are blank when a larger one takes them in",
       [](Screen& s) {
         MoveCursor(s, 1, 30);
         Put(s, "stale");
         ResetScreen(s);
         ResizeScreen(s, 120, 40);
       },
       1, 1, 30, ""},
  };
  auto expect = [](const Case& c, bool sized) {
    SCOPED_TRACE(sized ? std::string("sized to 120x40: ") + c.name : std::string(c.name));
    Screen screen;
    ResetScreen(screen);
    if (sized) ResizeScreen(screen, 120, 40);
    c.act(screen);
    EXPECT_EQ(screen.column, c.column);
    EXPECT_EQ(screen.line, c.line);
    EXPECT_EQ(Line(screen, c.checked_line), c.shows);
    EXPECT_EQ(screen.bells, c.bells);
  };
  for (const Case& c : cases) expect(c, false);
  for (const Case& c : sized_cases) expect(c, true);
}

TEST(ScreenModel, IntensityChangesOnlyTheIntensityBit) {
  Screen screen;
  // High intensity sets bit 0x08, so 0x17 becomes 0x1F and the background half stays 1.
  ResetScreen(screen, 0x17);  // the attribute found at start: grey on blue
  SetHighIntensity(screen);
  Put(screen, "H");
  SetLowIntensity(screen);
  Put(screen, "L");
  // Switched on and straight off again, so "N" shows that normal intensity also takes the bit
  // back.
  SetHighIntensity(screen);
  SetNormalIntensity(screen);
  Put(screen, "N");
  EXPECT_EQ(CellAt(screen, 1, 1).attribute, 0x1F);
  EXPECT_EQ(CellAt(screen, 2, 1).attribute, 0x17);
  EXPECT_EQ(CellAt(screen, 3, 1).attribute, 0x17);
  ClearScreen(screen);
  // The cleared screen was filled with 0x17, so 0x1F in column 80 can only come from the clear to
  // end of line, which starts at the home position.
  SetHighIntensity(screen);
  ClearToEndOfLine(screen);
  EXPECT_EQ(CellAt(screen, 80, 1).attribute, 0x1F) << "clearing uses the current attribute";
}

}  // namespace
