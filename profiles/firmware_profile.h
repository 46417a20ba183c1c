// What distinguishes one firmware release from another. Each program is
// built with exactly one profile; nothing at run time selects another.
#pragma once

#include <cstdint>
#include <string_view>

namespace profiles {

struct FirmwareProfile {
  std::string_view release;             // "1.22i"
  std::string_view banner;              // 80 characters: title, five blanks, version note
  std::string_view default_image_name;  // read from the current directory at start-up
  std::string_view signon;              // proves that an image is this release
  std::uint16_t ctxt_offset;
  std::uint16_t qtxt_offset;
  std::uint16_t cmdt_offset;
  bool has_ziel_digi;  // the ZIEL and DIGI call-sign settings exist
  std::uint16_t ziel_offset;
  std::uint16_t digi_offset;
};

inline constexpr std::string_view kVersionNote = "(parmpatch version V3.2)";

// The profile this program is built with (defined once per program).
const FirmwareProfile& ActiveProfile();

}  // namespace profiles
