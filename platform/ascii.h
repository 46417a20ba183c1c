// ASCII letters, as the node and DOS file names know them: only a to z have
// an upper case; every other byte, 8-bit characters included, stays as it is.
#pragma once

#include <cstdint>

namespace platform {

constexpr char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::uint8_t UpperCase(std::uint8_t code) {
  return (code >= 'a' && code <= 'z') ? static_cast<std::uint8_t>(code - 'a' + 'A') : code;
}

}  // namespace platform
