#include "patchfile/number_reader.h"

#include "platform/text/ascii.h"

namespace patchfile {
namespace {

int DigitValue(char c, bool hexadecimal) {
  if (hexadecimal) return platform::HexDigitValue(c);
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

Number ReadNumber(std::string_view text) {
  constexpr Number kInvalid{NumberStatus::kInvalid, 0};
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hexadecimal = i < text.size() && text[i] == '$';
  if (hexadecimal) ++i;
  if (i == text.size()) return kInvalid;
  // Valid are decimal magnitudes up to 2147483647 and hexadecimal ones that
  // fit 32 bits. The magnitude saturates just above the larger limit, so that
  // any number of digits is read whole without overflow.
  const std::uint64_t limit = hexadecimal ? 0xFFFF'FFFFu : 2147483647u;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], hexadecimal);
    if (digit < 0) return kInvalid;
    magnitude = magnitude * (hexadecimal ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) magnitude = limit + 1;
  }
  if (magnitude > limit) return kInvalid;
  if (negative) {
    if (magnitude > 32768) return {NumberStatus::kOutOfRange, 0};
    return {NumberStatus::kValid, static_cast<std::uint16_t>(65536 - magnitude)};
  }
  if (magnitude > 65535) return {NumberStatus::kOutOfRange, 0};
  return {NumberStatus::kValid, static_cast<std::uint16_t>(magnitude)};
}

}  // namespace patchfile
