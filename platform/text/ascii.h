// ASCII letters as DOS treats them: a to z upper-cased to A to Z, whatever
// the locale; every other byte stays as it is. And ASCII as it is shown to a
// person: printable characters as they are, every other byte as "?".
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

}  // namespace platform
