// Drawing the screen model on the terminal: what changed goes out as the
// least that redraws it. Each case starts from a terminal that shows a given
// screen and makes a change on the model; the bytes must be exactly these
// (xterm sequences).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/terminal/terminal.h"
#include "platform/text/screen.h"

namespace {

using namespace platform;
using terminal::DrawnScreen;

void Put(Screen& screen, std::string_view text) {
  for (char c : text) PutCharacter(screen, static_cast<std::uint8_t>(c));
}

// The prompt as the status lines show it, the cursor in the field.
void Prompt(Screen& screen) {
  MoveCursor(screen, 1, 24);
  Put(screen, "Enter Patch Control File Name:\n\r(Exit if only <CR>)");
  MoveCursor(screen, 32, 24);
}

struct Case {
  const char* name;
  std::function<void(Screen&)> before;  // what the terminal already shows
  std::function<void(Screen&)> change;
  std::string bytes;
};

TEST(Drawing, SendsOnlyWhatChanged) {
  terminal::LoadCapabilities(false);
  const std::vector<Case> cases = {
      {"nothing changed: nothing sent", Prompt, [](Screen&) {}, ""},
      {"one typed character: the character alone", Prompt, [](Screen& s) { Put(s, "A"); }, "A"},
      {"Backspace's erase: back, blank, back", [](Screen& s) { Prompt(s), Put(s, "AB"); },
       [](Screen& s) { Put(s, "\b \b"); }, "\b \b"},
      {"a bell: the bell alone", Prompt, [](Screen& s) { Put(s, "\a"); }, "\a"},
      {"two bells: two", Prompt, [](Screen& s) { Put(s, "\a\a"); }, "\a\a"},
      {"a cursor move: the address", Prompt, [](Screen& s) { MoveCursor(s, 39, 24); },
       "\x1b[24;39H"},
      {"to column 1 of the line: a carriage return", Prompt,
       [](Screen& s) { MoveCursor(s, 1, 24); }, "\r"},
      {"high intensity: bold on, and off again for normal", [](Screen&) {},
       [](Screen& s) {
         SetHighIntensity(s);
         Put(s, "HI");
         SetNormalIntensity(s);
         Put(s, "lo");
       },
       "\x1b[1mHI\x1b[0mlo"},
      {"dim and reverse video, each after the attributes are reset", [](Screen&) {},
       [](Screen& s) {
         s.attribute = kDimAttribute;
         Put(s, "dim");
         s.attribute = kReverseAttribute;
         Put(s, "rev");
         s.attribute = kReverseAttribute | kIntensityBit;
         Put(s, "both");
         SetNormalIntensity(s);
         Put(s, "lo");
       },
       "\x1b[0m\x1b[2mdim\x1b[0m\x1b[7mrev\x1b[0m\x1b[1m\x1b[7mboth\x1b[0mlo"},
      {"a short unchanged gap is written over, a long one skipped", [](Screen&) {},
       [](Screen& s) {
         Put(s, "a  b");
         MoveCursor(s, 40, 1);
         Put(s, "c");
         MoveCursor(s, 1, 2);
       },
       "a  b\x1b[1;40Hc\r\n"},
      {"after column 80 the cursor is addressed", [](Screen&) {},
       [](Screen& s) {
         MoveCursor(s, 80, 1);
         Put(s, "x");
       },
       "\x1b[1;80Hx\x1b[2;1H"},
      {"a line blank from a column on: cleared to its end",
       [](Screen& s) {
         Put(s, "abcdefgh");
         MoveCursor(s, 3, 1);
       },
       [](Screen& s) { ClearToEndOfLine(s); }, "\x1b[K"},
      {"the whole screen cleared: each line cleared, not written with blanks",
       [](Screen& s) {
         Put(s, "first line\r\nsecond line");
         MoveCursor(s, 1, 25);
         Put(s, "last");
       },
       [](Screen& s) { ClearScreen(s); }, "\x1b[1;1H\x1b[K\n\x1b[K\x1b[25;1H\x1b[K\x1b[1;1H"},
      {"control codes from a file show as ?", [](Screen&) {},
       [](Screen& s) { Put(s, std::string("\x1b[2J\x9b", 5)); }, "?[2J?"},
  };
  for (const Case& c : cases) {
    Screen screen;
    ResetScreen(screen);
    DrawnScreen drawn;
    terminal::ResetDrawn(drawn, screen);
    terminal::DrawBuffer buffer;
    c.before(screen);
    (void)terminal::RenderChanges(screen, drawn, buffer);
    c.change(screen);
    EXPECT_EQ(std::string(terminal::RenderChanges(screen, drawn, buffer)), c.bytes) << c.name;
    // Drawn again without a change, nothing more goes out.
    EXPECT_EQ(terminal::RenderChanges(screen, drawn, buffer), "") << c.name;
  }
}

// The cells of the screen's size are those of the model.
bool ShowsModel(const DrawnScreen& drawn, const Screen& screen) {
  for (int line = 0; line < screen.lines; ++line) {
    if (!SameCells(drawn.rows[line], screen.rows[line], screen.columns)) return false;
  }
  return drawn.columns == screen.columns && drawn.lines == screen.lines;
}

// Whatever the changes, the terminal ends up showing the model: the drawn
// state after rendering equals the model, cell for cell.
// So too on a screen sized to a larger window, drawn whole when sized anew.
TEST(Drawing, TheTerminalEndsUpShowingTheModel) {
  terminal::LoadCapabilities(false);
  static Screen screen;
  ResetScreen(screen);
  static DrawnScreen drawn;
  terminal::ResetDrawn(drawn, screen);
  static terminal::DrawBuffer buffer;
  for (int round = 0; round < 80; ++round) {
    if (round == 40) {
      ResizeScreen(screen, 120, 40);
      EXPECT_TRUE(std::string(terminal::RenderChanges(screen, drawn, buffer))
                      .starts_with("\x1b[0m\x1b[H\x1b[2J"));
      ASSERT_TRUE(ShowsModel(drawn, screen));
    }
    MoveCursor(screen, 1 + (round * 37) % screen.columns, 1 + (round * 11) % screen.lines);
    if (round % 3 == 0) SetHighIntensity(screen);
    if (round % 4 == 0) SetNormalIntensity(screen);
    Put(screen,
        std::string(static_cast<std::size_t>(round * 7 % 90), static_cast<char>('a' + round % 26)));
    if (round % 9 == 0) Put(screen, std::string(static_cast<std::size_t>(screen.lines), '\n'));
    (void)terminal::RenderChanges(screen, drawn, buffer);
    ASSERT_TRUE(ShowsModel(drawn, screen)) << "round " << round;
    EXPECT_EQ(drawn.column, screen.column);
    EXPECT_EQ(drawn.line, screen.line);
  }
}

}  // namespace

// After a resize the whole screen is drawn again: cleared, then only what is
// not blank, whatever the terminal showed before; a bell not yet rung
// follows. Too small a terminal gets one line that fits its width.
TEST(Drawing, AResizeDrawsTheWholeScreenOrOneLine) {
  terminal::LoadCapabilities(false);
  Screen screen;
  ResetScreen(screen);
  Prompt(screen);
  Put(screen, "AB");
  DrawnScreen drawn;
  terminal::ResetDrawn(drawn, screen);
  Put(screen, "\a");
  drawn.rows[0].fill(Cell{'#', kNormalAttribute});  // left over by the terminal's reflow
  drawn.column = 0;
  terminal::DrawBuffer buffer;
  EXPECT_EQ(std::string(terminal::RenderWhole(screen, drawn, buffer)),
            "\x1b[0m\x1b[H\x1b[2J\x1b[24;1HEnter Patch Control File Name: AB\r\n(Exit if only "
            "<CR>)\x1b[24;34H\a");
  EXPECT_TRUE(ShowsModel(drawn, screen));
  EXPECT_EQ(terminal::RenderChanges(screen, drawn, buffer), "");

  EXPECT_EQ(std::string(terminal::RenderTooSmall(70, 20, drawn, buffer)),
            "\x1b[0m\x1b[H\x1b[2JThis program needs 80x25 and waits: the terminal is 70x20\r\n");
  EXPECT_EQ(std::string(terminal::RenderTooSmall(30, 10, drawn, buffer)),
            "\x1b[0m\x1b[H\x1b[2JThis program needs 80x25 and w\r\n");
  char line_end[32];
  EXPECT_EQ(terminal::LineEndOnLeaving(drawn, line_end), "") << "the cursor is below the line";
}

// Leaving screen mode: the cursor stays where the program left it unless
// something stands from there on; then the shell's prompt gets a line of its
// own below everything.
TEST(Drawing, ALineEndOnLeavingOnlyWhereItIsNeeded) {
  terminal::LoadCapabilities(false);
  struct Case {
    const char* name;
    std::function<void(Screen&)> shown;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"the cursor at the start of an empty last line (after an error block)",
       [](Screen& s) {
         MoveCursor(s, 1, 24);
         Put(s, "Program haltet\r\n");
       },
       ""},
      {"the cursor after the last text on the screen",
       [](Screen& s) {
         MoveCursor(s, 1, 3);
         Put(s, "abc");
       },
       ""},
      {"text from the cursor on (after an empty answer, or Ctrl-C)",
       [](Screen& s) {
         Prompt(s);
         Put(s, "\r\r\n");
       },
       "\r\n"},
      {"text after the cursor on its line",
       [](Screen& s) {
         Put(s, "abc");
         MoveCursor(s, 2, 1);
       },
       "\r\n"},
      {"the cursor on its line's last character",
       [](Screen& s) {
         Put(s, "abc");
         MoveCursor(s, 3, 1);
       },
       "\r\n"},
      {"an empty field with a line below it (a signal at a question)", Prompt, "\x1b[25;1H\r\n"},
  };
  for (const Case& c : cases) {
    Screen screen;
    ResetScreen(screen);
    DrawnScreen drawn;
    terminal::ResetDrawn(drawn, screen);
    terminal::DrawBuffer buffer;
    c.shown(screen);
    (void)terminal::RenderChanges(screen, drawn, buffer);
    char line_end[32];
    EXPECT_EQ(std::string(terminal::LineEndOnLeaving(drawn, line_end)), c.bytes) << c.name;
  }
  // What the terminal shows is unknown (a drawing failed): below the area.
  DrawnScreen unknown;
  unknown.rows.fill([] {
    ScreenRow row;
    row.fill(Cell{0, 0xFF});
    return row;
  }());
  char line_end[32];
  EXPECT_EQ(std::string(terminal::LineEndOnLeaving(unknown, line_end)), "\x1b[25;1H\r\n");
}
