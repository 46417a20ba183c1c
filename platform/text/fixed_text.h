// A counted text of 8-bit characters with a fixed capacity: no heap, and a
// value longer than the capacity is cut to it without notice. The characters
// beyond the current length keep whatever they held, because some settings are
// written into the image over their full width whatever their length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/ascii.h"

namespace platform {

template <std::size_t Capacity>
class FixedText {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  constexpr FixedText() = default;
  constexpr FixedText(std::string_view text) { Assign(text); }  // NOLINT: implicit by design

  constexpr void Assign(std::string_view text) {
    length_ = 0;
    Append(text);
  }
  constexpr void Append(std::string_view text) {
    for (char c : text) Append(c);
  }
  constexpr void Append(char c) {
    if (length_ < Capacity) chars_[length_++] = c;
  }
  // Bytes as a person is shown them: printable ASCII as it is, every other
  // byte as "?".
  constexpr void AppendShown(std::string_view bytes) {
    for (char c : bytes) Append(Shown(c));
  }
  // Bytes as cat -v shows them: printable ASCII as it is, a control
  // character as "^" and its letter ("^I" a tab, "^?" DEL), a byte from 128
  // on as "M-" and the byte below 128. No byte that a terminal acts on is
  // left, and a tab can be told from a "?".
  constexpr void AppendVisible(std::string_view bytes) {
    for (char c : bytes) {
      auto code = static_cast<unsigned char>(c);
      if (code >= 128) {
        Append("M-");
        code = static_cast<unsigned char>(code - 128);
      }
      if (code < ' ' || code == 127) {
        Append('^');
        Append(static_cast<char>(code == 127 ? '?' : code + '@'));
      } else {
        Append(static_cast<char>(code));
      }
    }
  }
  // A number in decimal, without leading zeros.
  constexpr void AppendDecimal(unsigned value) {
    char digits[10];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) Append(digits[--count]);
  }
  // Empties the text; the characters themselves stay in place.
  constexpr void Clear() { length_ = 0; }
  constexpr void RemoveLast() {
    if (length_ > 0) --length_;
  }
  constexpr void PadTo(std::size_t width, char fill) {
    while (length_ < width && length_ < Capacity) chars_[length_++] = fill;
  }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr bool full() const { return length_ == Capacity; }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  constexpr char operator[](std::size_t i) const { return chars_[i]; }
  constexpr char& operator[](std::size_t i) { return chars_[i]; }

  // All Capacity characters, including those beyond the current length.
  constexpr const std::array<char, Capacity>& storage() const { return chars_; }
  constexpr std::array<char, Capacity>& storage() { return chars_; }

  // Columns a to b (counted from 1) of the text, as far as it has them.
  constexpr std::string_view Columns(std::size_t first, std::size_t last) const {
    if (first < 1 || last < first || first > length_) return {};
    if (last > length_) last = length_;
    return {chars_.data() + first - 1, last - first + 1};
  }

  friend constexpr bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, Capacity> chars_{};
  std::size_t length_ = 0;
};

}  // namespace platform
