// The keyboard: one key at a time, without echo and without waiting for
// Enter, as DOS character codes. A key without a character of its own (cursor
// and function keys) comes as two codes, 0 and then its scan code. Ctrl-C is
// Ctrl-Break: it is noted as SIGINT, and the read returns EINTR.
#pragma once

#include <cstdint>

#include "platform/terminal/key_decoder.h"

namespace platform::keyboard {

// Reads the next key code: 0 or the error number of a failed read; EINTR
// while a signal that ends the program is noted.
int ReadKey(std::uint8_t& code);

// Keys come from the terminal (the default).
void UseTerminal();
// Keys come from a descriptor, one key code per byte as it stands, without
// decoding (in-process tests and the fuzzer). At its end the read fails with
// EIO, as from a terminal that hung up.
void UseScript(int descriptor);

}  // namespace platform::keyboard
