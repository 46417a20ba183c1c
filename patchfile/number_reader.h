// Numbers of the patch control file: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, and nothing more.
//
// A decimal magnitude above 2147483647, or a hexadecimal one beyond 32 bits,
// is no valid number. A valid number is read whole and must fit a 16-bit word
// as written, -32768 to 65535, else it is out of range. A negative number
// stands for its two's complement (-1 is 65535).
#pragma once

#include <cstdint>
#include <string_view>

namespace patchfile {

enum class NumberStatus : std::uint8_t { kValid, kInvalid, kOutOfRange };

struct Number {
  NumberStatus status;
  std::uint16_t value;  // meaningful only when valid
};

Number ReadNumber(std::string_view text);

}  // namespace patchfile
