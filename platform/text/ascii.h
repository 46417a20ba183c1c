// ASCII letters as DOS treats them: a to z upper-cased to A to Z, whatever
// the locale; every other byte stays as it is.
#pragma once

#include <cstdint>

namespace platform {

constexpr bool IsLowerCase(char c) {
  return c >= 'a' && c <= 'z';
}

constexpr char UpperCase(char c) {
  return IsLowerCase(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::uint8_t UpperCase(std::uint8_t code) {
  return static_cast<std::uint8_t>(UpperCase(static_cast<char>(code)));
}

}  // namespace platform
