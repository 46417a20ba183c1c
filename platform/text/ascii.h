// ASCII letters as DOS treats them: a to z upper-cased to A to Z, whatever
// the locale; every other byte stays as it is. And ASCII as it is shown to a
// person: printable characters as they are, every other byte as "?". And
// hexadecimal digits, read as the patch files' numbers and record files
// write them. And a text without the blanks at its end, as a fixed-width
// field's value is shown.
#pragma once

#include <cstdint>
#include <string_view>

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

// The same texts when letters are upper-cased as DOS upper-cases them.
constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

constexpr std::string_view TrimmedRight(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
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

// The upper-case hexadecimal digit of the low four bits of value.
constexpr char HexDigit(unsigned value) {
  return "0123456789ABCDEF"[value & 0xF];
}

}  // namespace platform
