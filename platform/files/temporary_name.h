// The temporary file beside an output, alike on both sides: ".NAME.XXXXXX",
// the output's last part and six letters or digits drawn at random.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace platform::files {

inline constexpr std::size_t kTemporaryRandomLetters = 6;
// What the temporary name adds to the output's last part: two dots and the
// letters.
inline constexpr std::size_t kTemporaryNameExtra = 2 + kTemporaryRandomLetters;

using TemporaryRandom = std::uint8_t[kTemporaryRandomLetters];

// Bytes mixed from a seed (a clock and the process id), where the system
// gives no random ones.
inline void FillFromSeed(std::uint64_t seed, std::span<std::uint8_t> bytes) {
  for (std::uint8_t& byte : bytes) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    byte = static_cast<std::uint8_t>(seed >> 56);
  }
}

// Appends ".PART.XXXXXX": part as given (the caller cuts it to the room it
// has), a letter or digit for each random byte.
template <std::size_t Capacity>
void AppendTemporaryPart(FixedText<Capacity>& into, std::string_view part,
                         const TemporaryRandom& random) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  into.Append('.');
  into.Append(part);
  into.Append('.');
  for (std::uint8_t byte : random) into.Append(kLetters[byte % kLetters.size()]);
}

}  // namespace platform::files
