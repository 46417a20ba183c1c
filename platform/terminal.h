// The user's terminal: the controlling terminal of the process, reached
// through /dev/tty so that redirecting standard output captures only the
// "Runtime error " line.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace platform::terminal {

// Opens the controlling terminal; false when the process has none.
bool Open();
bool IsOpen();
int Descriptor();
// Closes it again (restoring it first if screen mode was entered).
void Close();

// Writes all bytes to the terminal: 0 or the error number.
int WriteAll(std::string_view bytes);

// Escape sequences for the stream output of automatic mode.
std::string_view BoldOn();
std::string_view AttributesOff();
// Moves the cursor to a column of its line; written into buffer, which must
// hold at least 16 bytes.
std::string_view ColumnAddress(int column, char* buffer);

// The terminal's text for one screen character: printable ASCII as it is,
// every other code as "?", so that no byte of a file can act as a control
// sequence on the user's terminal.
char Glyph(std::uint8_t character);

// Interactive screen mode: the terminal on standard input, in raw mode, at
// least 80 columns and 25 lines, showing the screen model in its top-left
// 80x25 area on the normal screen (no alternate screen).
enum class ScreenModeRefusal : std::uint8_t { kNone, kNoTerminal, kTooSmall };
// Enters screen mode, or tells why it cannot; columns and lines receive the
// terminal's size when it has one.
ScreenModeRefusal EnterScreenMode(int& columns, int& lines);
bool InScreenMode();
// Draws what changed on the screen since the last call, as the least that
// redraws it (changed cells, cursor position, attributes), in one write.
int DrawChanges(const Screen& screen);
// Leaves raw mode, resets the attributes and puts the cursor below the drawn
// area, so that the shell prompt comes after what the program showed. Safe to
// call more than once.
void LeaveScreenMode();

// Reads one byte from the terminal. timeout_ms < 0 waits without limit.
// Returns 0 with got = false when the time ran out, or when a signal
// interrupted the wait; otherwise 0 and the byte, or the error number.
int ReadByte(int timeout_ms, std::uint8_t& byte, bool& got);
// The terminal's erase character (usually 127).
std::uint8_t EraseCharacter();

}  // namespace platform::terminal
