// The keyboard: one key at a time, without echo and without waiting for
// Enter, as DOS character codes. A key without a character of its own (cursor
// and function keys) comes as two codes, 0 and then its scan code. Ctrl-C is
// Ctrl-Break: it ends the program with exit 255 after a caret, C and a line
// end.
#pragma once

#include <cstdint>

#include "platform/key_decoder.h"

namespace platform::keyboard {

// Reads the next key code: 0 or the error number of a failed read.
int ReadKey(std::uint8_t& code);

// Keys come from the terminal (the default).
void UseTerminal();
// Keys come from a descriptor, one key code per byte as it stands, without
// decoding (in-process tests and the fuzzer). When it runs out, the next read
// acts as Ctrl-Break.
void UseScript(int descriptor);

}  // namespace platform::keyboard
