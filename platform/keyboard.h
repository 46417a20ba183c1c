// The keyboard: one key at a time, without echo and without waiting for
// Enter, as DOS character codes. A key without a character of its own (cursor
// and function keys) comes as two codes, 0 and then its scan code. Ctrl-C is
// Ctrl-Break: it ends the program with exit 255 after a caret, C and a line
// end.
#pragma once

#include <cstdint>
#include <span>

namespace platform::keyboard {

// Reads the next key code: 0 or the error number of a failed read.
int ReadKey(std::uint8_t& code);

// Keys come from the terminal (the default).
void UseTerminal();
// Keys come from a script (in-process tests). When the script runs out, the
// next read acts as Ctrl-Break.
void UseScript(std::span<const std::uint8_t> keys);

}  // namespace platform::keyboard
