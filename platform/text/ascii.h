// ASCII letters as DOS treats them: a to z upper-cased to A to Z, whatever
// the locale; every other byte stays as it is. And ASCII as it is shown to a
// person: printable characters as they are, every other byte as "?". And
// hexadecimal digits, read as the patch files' numbers and record files
// write them.
#pragma once

#include <cstdint>

namespace platform {

// Ctrl-C as a key's code: Ctrl-Break, wherever it is read.
inline constexpr std::uint8_t kCtrlC = 3;

constexpr bool IsLowerCase(char c) {
  return c >= 'a' && c <= 'z';
}

constexpr char UpperCase(char c) {
  return IsLowerCase(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::uint8_t UpperCase(std::uint8_t code) {
  return static_cast<std::uint8_t>(UpperCase(static_cast<char>(code)));
}

constexpr bool IsPrintable(char c) {
  return c >= ' ' && c <= '~';
}

constexpr char Shown(char c) {
  return IsPrintable(c) ? c : '?';
}

// The value of a hexadecimal digit in either letter case; -1 for any other
// character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace platform
