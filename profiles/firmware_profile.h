// What distinguishes one firmware release from another, as a value that the
// core is given. Each patcher is built with exactly one profile, chosen in its
// program entry; parmdump knows both.
#pragma once

#include <cstdint>
#include <string_view>

namespace profiles {

// The image offset of each text setting's first byte (for SSID: its single
// byte). ZIEL and DIGI are 0 where the release has no such settings.
struct FieldPlacement {
  std::uint16_t myid;
  std::uint16_t alia;
  std::uint16_t ssid;
  std::uint16_t pwrd;
  std::uint16_t ctxt;
  std::uint16_t qtxt;
  std::uint16_t cmdt;
  std::uint16_t ziel;
  std::uint16_t digi;
};

struct FirmwareProfile {
  std::string_view release;             // "1.22i"
  std::string_view program_name;        // the patcher built for this release
  std::string_view banner;              // 80 characters: title, five blanks, version note
  std::string_view default_image_name;  // read from the current directory at start-up
  std::string_view signon;              // proves that an image is this release
  bool has_ziel_digi;                   // the ZIEL and DIGI call-sign settings exist
  FieldPlacement placement;
};

// The version of the programs, and what their --version says after it.
inline constexpr std::string_view kPackageVersion = "3.2.2";
inline constexpr std::string_view kVersionNotice =
    "Copyright (C) 2026 the parmpatch developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
inline constexpr std::string_view kVersionNote = "(parmpatch version V3.2)";

// Where the node's call sign, SSID, ident and password lie in every release.
inline constexpr std::uint16_t kMyidOffset = 134;
inline constexpr std::uint16_t kSsidOffset = 140;
inline constexpr std::uint16_t kAliaOffset = 141;
inline constexpr std::uint16_t kPwrdOffset = 211;

// Checks that every profile must pass, at compile time.
constexpr bool IsWellFormed(const FirmwareProfile& profile) {
  return profile.banner.size() == 80 && profile.banner.substr(56) == kVersionNote &&
         profile.signon.size() == 22 && profile.placement.myid == kMyidOffset &&
         profile.placement.ssid == kSsidOffset && profile.placement.alia == kAliaOffset &&
         profile.placement.pwrd == kPwrdOffset &&
         (profile.has_ziel_digi || (profile.placement.ziel == 0 && profile.placement.digi == 0));
}

}  // namespace profiles
