// The key decoder: the terminal's bytes turned into the keyboard's key codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/ascii.h"
#include "platform/text/fixed_text.h"

namespace platform::keyboard {

// Turning the terminal's bytes into key codes. Kept apart from the terminal
// so that it can be fed bytes directly.
//
// Only "ESC [" and "ESC O" (and the terminal's own key sequences from
// terminfo) begin a key sequence: Escape followed by any other byte is the
// Escape key and then that byte's key, so Alt+letter is Escape and the
// letter. In a UTF-8 terminal a character of several bytes is one key, with
// its first byte as code (from 194 up).

// How long to wait for the next byte of an escape sequence or of a UTF-8
// character before what came is taken as it stands (a lone Escape as the
// Escape key).
inline constexpr int kSequenceWaitMs = 100;
inline constexpr std::uint8_t kEscape = 27;

struct KeySequence {
  FixedText<16> bytes;
  std::uint8_t code = 0;
  bool scan_code = true;  // true: the two codes 0 and code; false: code alone
};

struct KeyTable {
  std::array<KeySequence, 96> sequences{};
  std::size_t count = 0;
  std::uint8_t erase = 127;  // the terminal's Backspace, besides Ctrl-H
  bool utf8 = false;         // the terminal's input is UTF-8
};

// A terminfo string capability by its name ("kcuu1"), empty when there is
// none: the terminal's.
using TerminfoLookup = std::string_view (*)(const char* name);

// The keys' sequences from terminfo (what terminfo gives for them) and the
// common xterm ones, with the terminal's erase character.
void BuildKeyTable(KeyTable& table, std::uint8_t erase, bool utf8, TerminfoLookup terminfo);

struct KeyDecoder {
  // An escape sequence or a UTF-8 character begun, not yet complete.
  FixedText<16> pending;
};

// What one byte (or the end of the wait) gave.
struct DecodeStep {
  std::uint8_t count = 0;  // key codes produced
  std::array<std::uint8_t, 2> codes{};
  bool bell = false;        // an unknown sequence was dropped
  bool ctrl_break = false;  // Ctrl-C
  bool waiting = false;     // inside a sequence: wait briefly for more
};

DecodeStep FeedByte(const KeyTable& table, KeyDecoder& decoder, std::uint8_t byte);
// No further byte came within kSequenceWaitMs.
DecodeStep TimeOut(const KeyTable& table, KeyDecoder& decoder);

}  // namespace platform::keyboard
