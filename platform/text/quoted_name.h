// A file name as every message shows it. A name of printable characters
// (ASCII, or valid UTF-8 beyond it) is shown as it is. A name that holds a
// control character (a line end, an escape, a C1 control), or a byte that is
// not valid UTF-8, is quoted as GNU's tools quote such names, in the shell's
// $'...' form: "a\nb" is shown as $'a\nb', an escape as \033. So no name can
// act on a terminal or forge a line of a log, and the user can still type it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// The length of the valid UTF-8 sequence of a printable character that
// starts text (1 for printable ASCII); 0 when it starts with a control
// character or with a byte that is not valid UTF-8 there.
constexpr std::size_t PrintableLength(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t first = byte(0);
  if (first < 0x80) return first >= 0x20 && first != 0x7f ? 1 : 0;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xbf;
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    if (first == 0xe0) low = 0xa0;
    if (first == 0xed) high = 0x9f;  // no UTF-16 surrogates
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    if (first == 0xf0) low = 0x90;
    if (first == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  if (first == 0xc2 && byte(1) <= 0x9f) return 0;  // C1 controls, U+0080 to U+009F
  return length;
}

constexpr bool NeedsQuoting(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = PrintableLength(name.substr(at));
    if (length == 0) return true;
    at += length;
  }
  return false;
}

// Appends the name as messages show it (see above) to a FixedText or to any
// text with the same Append operations.
template <typename Text>
constexpr void AppendQuotedName(Text& into, std::string_view name) {
  if (!NeedsQuoting(name)) {
    into.Append(name);
    return;
  }
  into.Append("$'");
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = PrintableLength(name.substr(at));
    if (length > 0) {
      char c = name[at];
      if (c == '\'' || c == '\\') into.Append('\\');
      into.Append(name.substr(at, length));
      at += length;
      continue;
    }
    auto code = static_cast<std::uint8_t>(name[at++]);
    constexpr std::string_view kLetters = "abtnvfr";  // 7 to 13
    into.Append('\\');
    if (code >= 7 && code <= 13) {
      into.Append(kLetters[code - 7]);
    } else {
      into.Append(static_cast<char>('0' + (code >> 6)));
      into.Append(static_cast<char>('0' + ((code >> 3) & 7)));
      into.Append(static_cast<char>('0' + (code & 7)));
    }
  }
  into.Append('\'');
}

}  // namespace platform
