// The settings that a patch control file sets and the image holds: the 33
// numeric parameters, with their constant layout (names, offsets, limits), and
// the text settings. Only the values and the texts change during a run; they
// live in one Settings value that the program owns.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "image/firmware_image.h"
#include "platform/text/fixed_text.h"
#include "profiles/firmware_profile.h"

namespace image {

using platform::FixedText;

inline constexpr int kParamCount = 33;
// The highest parameter is a single byte; PA01 to PA32 are 16-bit words.
inline constexpr int kByteParam = 33;
// Every parameter name is shown 11 characters wide, blank-filled.
inline constexpr std::size_t kParamNameWidth = 11;

struct ParamLayout {
  std::string_view name;
  std::uint16_t offset;
  std::uint16_t min;
  std::uint16_t max;
};

// PA01 to PA33 in order. The image order is not the numbering: PA18 to PA23
// lie first (147 to 158).
inline constexpr std::array<ParamLayout, kParamCount> kParamLayout{{
    {"Max-Nodes", 159, 1, 200},     {"min-Quality", 161, 0, 255}, {"HF-Quality", 163, 0, 255},
    {"RS-Quality", 165, 0, 255},    {"Obs-Init", 167, 0, 255},    {"min-BCast", 169, 0, 255},
    {"Broadcast", 171, 0, 65535},   {"Lifetime", 173, 0, 255},    {"T-Timeout", 175, 5, 600},
    {"T-Retry", 177, 2, 127},       {"T-AckDelay", 179, 1, 60},   {"T-BsyDelay", 181, 1, 1000},
    {"T-Window", 183, 1, 127},      {"NoAckBuf", 185, 1, 127},    {"Timeout", 187, 30, 65535},
    {"Persistence", 189, 5, 255},   {"SlotTime", 191, 0, 255},    {"Frack", 147, 1, 15},
    {"Maxframe", 149, 1, 7},        {"L2-Retry", 151, 1, 127},    {"T2-Timer", 153, 0, 600},
    {"T3-Timer", 155, 0, 65535},    {"L2-Digi", 157, 0, 2},       {"CallCheck", 193, 0, 1},
    {"ID-Beacon", 195, 0, 600},     {"CQ-MODE", 197, 0, 3},       {"Full-Duplex", 199, 0, 1},
    {"Idle-Flags", 201, 0, 1},      {"TX-Delay", 203, 0, 127},    {"Systemflags", 205, 0, 65535},
    {"CCP MinBuff", 207, 250, 800}, {"SpaceChar", 209, 0, 255},   {"Kaltstart", 291, 0, 1},
}};

// Parameter n, 1 to 33.
constexpr const ParamLayout& Layout(int number) {
  return kParamLayout[static_cast<std::size_t>(number - 1)];
}
// The name of parameter n as it is shown: 11 characters, blank-filled.
constexpr FixedText<kParamNameWidth> ParamName(int number) {
  FixedText<kParamNameWidth> name(Layout(number).name);
  name.PadTo(kParamNameWidth, ' ');
  return name;
}

// Capacities of the text settings.
inline constexpr std::size_t kCallCapacity = 6;
inline constexpr std::size_t kPasswordCapacity = 80;
inline constexpr std::size_t kConnectTextCapacity = 22;
inline constexpr std::size_t kQuitTextCapacity = 21;
inline constexpr std::size_t kCommandTextCapacity = 81;
inline constexpr std::size_t kRouteCallCapacity = 7;

using CallText = FixedText<kCallCapacity>;
using RouteCallText = FixedText<kRouteCallCapacity>;

struct TextSettings {
  CallText myid;  // the node's call sign
  CallText alia;  // the node's ident
  std::uint8_t ssid = 0;
  // False while the image keeps its own SSID byte, which need not be an SSID
  // character at all: until a line sets SSID in a run that started from the
  // image's settings.
  bool ssid_set = true;
  FixedText<kPasswordCapacity> pwrd;
  FixedText<kConnectTextCapacity> ctxt;
  FixedText<kQuitTextCapacity> qtxt;
  FixedText<kCommandTextCapacity> cmdt;
  RouteCallText ziel;  // release 1.22i only
  RouteCallText digi;  // release 1.22i only
};

struct Settings {
  std::array<std::uint16_t, kParamCount> values{};  // PA01 to PA33
  TextSettings texts;

  constexpr std::uint16_t& value(int number) {
    return values[static_cast<std::size_t>(number - 1)];
  }
  constexpr std::uint16_t value(int number) const {
    return values[static_cast<std::size_t>(number - 1)];
  }
};

inline constexpr std::string_view kZielStart = "ZIEL4 `";
inline constexpr std::string_view kDigiStart = "DIGI1 `";

// The SSID octet of an AX.25 address field: bits 5 and 6 set, the SSID in
// bits 1 to 4.
constexpr std::uint8_t SsidCharacter(unsigned ssid) {
  return static_cast<std::uint8_t>((ssid + 48) * 2);
}
// The SSID that a character stands for; the inverse of SsidCharacter for the
// characters 96 to 126 (the remainder of an odd code is dropped).
constexpr unsigned SsidOf(std::uint8_t character) {
  return (character / 2u - 48u) & 0xFFu;
}

// True for the characters of SSID 0 to 15 (96, 98, ..., 126).
constexpr bool IsSsidCharacter(std::uint8_t character) {
  return character >= SsidCharacter(0) && character <= SsidCharacter(15) && character % 2 == 0;
}

// The value of parameter n as the image holds it: a little-endian word, or
// for Kaltstart its single byte.
constexpr std::uint16_t ParamValueIn(const FirmwareImage& image, int number) {
  std::uint16_t offset = Layout(number).offset;
  if (number == kByteParam) return image[offset];
  return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
}

// The start state of a run. The values and the characters of MYID, ALIA and
// PWRD start as the loaded image holds them, so that a patch control file
// that leaves a setting out leaves that part of the image as it was; the
// lengths of the texts start at 0, SSID at 0, ZIEL and DIGI at their start
// values.
Settings StartSettings(const FirmwareImage& image, const profiles::FirmwareProfile& profile);

// The image's own settings, every one of them: as StartSettings, but SSID,
// ZIEL and DIGI too keep the image's bytes until a line sets them, so that
// patch control files that leave a setting out leave that part of the image
// exactly as it was.
Settings ImageSettings(const FirmwareImage& image, const profiles::FirmwareProfile& profile);

// Writes the settings into the image at their offsets; cannot fail.
void ApplySettings(const Settings& settings, const profiles::FirmwareProfile& profile,
                   FirmwareImage& image);

}  // namespace image
