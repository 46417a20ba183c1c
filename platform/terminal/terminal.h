// The user's terminal: the controlling terminal of the process, reached
// through /dev/tty so that redirecting standard output captures only the
// "Runtime error " line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/drawn_screen.h"
#include "platform/text/fixed_text.h"
#include "platform/text/screen.h"

namespace platform::terminal {

// Opens the controlling terminal; false when the process has none.
bool Open();
bool IsOpen();
int Descriptor();
// Closes it again (restoring it first if screen mode was entered).
void Close();
// Writes all bytes to the terminal: 0 or the error number.
int WriteAll(std::string_view bytes);

// What a stop, a continue and a resize do in interactive mode: SIGTSTP gives
// the terminal back and stops the process; continued, raw mode comes back and
// the whole screen is drawn again; after a resize the screen is drawn again.
void ActOnJobControl();

// The terminal echoes a control character typed at it as a caret and a
// letter (ECHO and ECHOCTL, as in cooked mode): Ctrl-C shows "^C" by itself.
bool EchoesControlCharacters();

// The terminal's control sequences come from terminfo for the terminal that
// TERM names; a capability that terminfo lacks (or no terminfo at all) falls
// back to the common xterm sequence. Loaded on first use; tests call
// LoadCapabilities(false) to get the xterm sequences whatever TERM says.
void LoadCapabilities(bool use_terminfo);
// A terminfo string capability such as "kcuu1", or empty when terminfo was
// not used or has none.
std::string_view TerminfoString(const char* name);
// A terminfo number capability such as "cols", or -1.
int TerminfoNumber(const char* name);

// Escape sequences for the stream output of automatic mode.
std::string_view BoldOn();
std::string_view AttributesOff();
// For the screen's other attributes: dark grey (dim) and a light background
// (reverse video).
std::string_view DimOn();
std::string_view ReverseOn();
// Moves the cursor to a column of its line; written into buffer, which must
// hold at least 16 bytes.
std::string_view ColumnAddress(int column, char* buffer);
// Clears from the cursor to the end of its line, in the current attributes.
std::string_view ClearLineEnd();
// Moves the cursor to a column and line (both from 1); buffer as above.
std::string_view CursorAddress(int column, int line, char* buffer);
// Clears the whole screen, the cursor to the top left.
std::string_view ClearAll();

// The terminal's text for one screen character: printable ASCII as it is,
// every other code as "?", so that no byte of a file can act as a control
// sequence on the user's terminal.
char Glyph(std::uint8_t character);

// Interactive screen mode: the terminal on standard input, in raw mode, at
// least 80 columns and 25 lines, showing the screen model (80x25 unless the
// program sizes it) in its top-left corner on the normal screen (no
// alternate screen). While in it, every wait of the program also reads the
// keyboard (Ctrl-C ends the wait; other keys are kept), and SIGTSTP gives the
// terminal back before the process stops; when continued, raw mode comes back
// and the screen is drawn again.
enum class ScreenModeRefusal : std::uint8_t { kNone, kNoTerminal, kTooSmall };
// Enters screen mode, or tells why it cannot; columns and lines receive the
// terminal's size when it has one. Nothing is written when it refuses.
ScreenModeRefusal EnterScreenMode(int& columns, int& lines);
bool InScreenMode();
// Ctrl-Z read as a key in screen mode (raw mode makes no signal of it): as a
// SIGTSTP does, the terminal is given back and the process stops; when it is
// continued, raw mode comes back and the screen is drawn again. Nothing when
// stops were ignored at start, or where there is no job control (Windows).
void StopAsTyped();
// The size of the terminal's window (on Windows the console's window), in
// columns and lines; false when there is none to ask.
bool WindowSize(int& columns, int& lines);
// A program that sizes its screen to the window asks for its resizes: from
// then until screen mode is left (for good: a stop leaves it only for a
// while), a change of the window's size (and a
// continue after a stop, when it may have changed unseen) is not drawn for
// but reported to the key read, which gives it as the key 0 and
// scan_codes::kWindowResized; until the key read has handed it out nothing
// is drawn. The program then sizes its screen anew; the next drawing draws
// the whole screen. Screen mode starts without it: the screen stays 80x25.
void ReportResizes();
// The key read's side: whether a resize is to be reported, and that it has
// been handed out whole.
bool ResizeToReport();
void ResizeReported();
// Draws what changed on the screen since the last call, as the least that
// redraws it (changed cells, cursor position, attributes), in one write.
// After a resize the whole screen is drawn again; while the terminal is
// smaller than the screen it shows only a line saying that the program needs
// 80x25 (bells still ring).
int DrawChanges(const Screen& screen);
// Draws the whole screen again, whatever the terminal shows now (after the
// program was stopped and continued).
int RedrawAll(const Screen& screen);
// Leaves raw mode and resets the attributes. The cursor stays where the
// program left it, unless something stands on the screen from there on: then
// a line end follows the last line that holds something, so that the shell's
// prompt overwrites nothing the program showed. Safe to call more than once.
void LeaveScreenMode();

// A terminal just cleared: blank cells in the normal attribute, the cursor at
// the top left, no attributes, and the bells of screen counted as rung.
void ResetDrawn(DrawnScreen& drawn, const Screen& screen);
// The bytes that bring the terminal from drawn to screen (drawn is updated):
// the changed cells, the attribute changes and the cursor position, then one
// bell for each new bell of the model. Empty when nothing changed.
std::string_view RenderChanges(const Screen& screen, DrawnScreen& drawn, DrawBuffer& buffer);
// The whole screen drawn again, on a terminal of any state: it is cleared,
// then what is not blank is drawn; the bells not yet rung follow.
std::string_view RenderWhole(const Screen& screen, DrawnScreen& drawn, DrawBuffer& buffer);
// For a terminal of the given size, smaller than 80x25: cleared, and one line
// (cut to the width) saying that the program needs 80x25 and waits; the
// cursor at the start of the next line.
std::string_view RenderTooSmall(int columns, int lines, DrawnScreen& drawn, DrawBuffer& buffer);
// What goes out on leaving screen mode after the attributes are reset (see
// LeaveScreenMode): nothing, a line end, or a cursor move and a line end.
// buffer must hold at least 32 bytes.
std::string_view LineEndOnLeaving(const DrawnScreen& drawn, char* buffer);

// Reads one byte from the terminal, first those typed during earlier waits.
// timeout_ms < 0 waits without limit. Returns 0 with got = false when the
// time ran out or a resize is to be reported (ResizeToReport), EINTR when
// an ending signal (or Ctrl-C during another wait) interrupted it; otherwise
// 0 and the byte, or the error number.
int ReadByte(int timeout_ms, std::uint8_t& byte, bool& got);
// The terminal's erase character (usually 127).
std::uint8_t EraseCharacter();
// Whether keys come as UTF-8: the terminal says so (IUTF8), or the locale's
// character set is UTF-8.
bool Utf8Input();

}  // namespace platform::terminal
