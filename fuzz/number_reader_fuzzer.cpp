// The number reader against a second reading of the same rule, written
// another way: the text is split into blanks, sign, base mark and digits, and
// the magnitude is judged by its count of significant digits first.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/harness.h"
#include "patchfile/number_reader.h"

namespace {

using patchfile::NumberStatus;

bool IsDigitOf(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return true;
  return hexadecimal && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
}

unsigned DigitValue(char c) {
  if (c <= '9') return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

patchfile::Number Expected(std::string_view text) {
  std::size_t blanks = text.find_first_not_of(' ');
  if (blanks == std::string_view::npos) return {NumberStatus::kInvalid, 0};
  text.remove_prefix(blanks);
  bool negative = text.front() == '-';
  if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
  bool hexadecimal = !text.empty() && text.front() == '$';
  if (hexadecimal) text.remove_prefix(1);
  if (text.empty()) return {NumberStatus::kInvalid, 0};
  for (char c : text) {
    if (!IsDigitOf(c, hexadecimal)) return {NumberStatus::kInvalid, 0};
  }
  // Beyond 32 bits (hexadecimal) or 2147483647 (decimal) a text is no number
  // at all; a number beyond a 16-bit word is out of range.
  std::size_t first = text.find_first_not_of('0');
  std::string_view significant = first == std::string_view::npos ? "" : text.substr(first);
  if (significant.size() > (hexadecimal ? 8u : 10u)) return {NumberStatus::kInvalid, 0};
  unsigned long long magnitude = 0;
  for (char c : significant) magnitude = magnitude * (hexadecimal ? 16 : 10) + DigitValue(c);
  if (!hexadecimal && magnitude > 2147483647ull) return {NumberStatus::kInvalid, 0};
  if (magnitude > (negative ? 32768ull : 65535ull)) return {NumberStatus::kOutOfRange, 0};
  unsigned long long value = negative ? (65536ull - magnitude) % 65536ull : magnitude;
  return {NumberStatus::kValid, static_cast<std::uint16_t>(value)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  patchfile::Number got = patchfile::ReadNumber(text);
  patchfile::Number expected = Expected(text);
  fuzzing::Require(got.status == expected.status, "the reader judges the text as the rule does");
  if (expected.status == NumberStatus::kValid) {
    fuzzing::Require(got.value == expected.value, "a valid number has the value the rule gives");
  }
  return 0;
}
