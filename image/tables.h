// The 33 numeric parameters and the text settings of the firmware, with their
// image offsets and limits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

namespace image {

using platform::FixedText;

inline constexpr int kParamCount = 33;

struct ParamEntry {
  FixedText<11> name;  // always 11 characters, blank-filled
  std::uint16_t offset;
  std::uint16_t value;
  std::uint16_t min;
  std::uint16_t max;
};

// Entry n (1 to 33) is the parameter that a patch control file names PAnn;
// it is ParamTable[n - 1].
using ParamTable = std::array<ParamEntry, kParamCount>;

struct ParamLayout {
  std::string_view name;
  std::uint16_t offset;
  std::uint16_t min;
  std::uint16_t max;
};

// The image order is not the numbering: PA18 to PA23 lie first (147 to 158).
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

// The highest parameter is a single byte; PA01 to PA32 are 16-bit words.
inline constexpr int kByteParam = 33;

// Capacities of the text settings.
inline constexpr std::size_t kCallCapacity = 6;
inline constexpr std::size_t kPasswordCapacity = 80;
inline constexpr std::size_t kConnectTextCapacity = 22;
inline constexpr std::size_t kQuitTextCapacity = 21;
inline constexpr std::size_t kCommandTextCapacity = 81;
inline constexpr std::size_t kRouteCallCapacity = 7;

struct TextSettings {
  FixedText<kCallCapacity> myid;  // the node's call sign
  FixedText<kCallCapacity> alia;  // the node's ident
  std::uint8_t ssid = 0;
  FixedText<kPasswordCapacity> pwrd;
  FixedText<kConnectTextCapacity> ctxt;
  FixedText<kQuitTextCapacity> qtxt;
  FixedText<kCommandTextCapacity> cmdt;
  FixedText<kRouteCallCapacity> ziel;  // release 1.22i only
  FixedText<kRouteCallCapacity> digi;  // release 1.22i only
};

// The image offset of each text setting's first byte.
struct FieldPlacement {
  std::uint16_t myid;
  std::uint16_t alia;
  std::uint16_t ssid;
  std::uint16_t pwrd;
  std::uint16_t ctxt;
  std::uint16_t qtxt;
  std::uint16_t cmdt;
  std::uint16_t ziel;  // 0 where the release has no ZIEL
  std::uint16_t digi;
};

inline constexpr std::uint16_t kMyidOffset = 134;
inline constexpr std::uint16_t kSsidOffset = 140;
inline constexpr std::uint16_t kAliaOffset = 141;
inline constexpr std::uint16_t kPwrdOffset = 211;

inline constexpr std::string_view kZielStart = "ZIEL4 `";
inline constexpr std::string_view kDigiStart = "DIGI1 `";

// The SSID octet of an AX.25 address field: bits 5 and 6 set, the SSID in
// bits 1 to 4.
constexpr std::uint8_t SsidCharacter(unsigned ssid) {
  return static_cast<std::uint8_t>((ssid + 48) * 2);
}

extern ParamTable Params;
extern TextSettings Texts;
extern FieldPlacement Placement;

// Brings the tables into their start state. The Values and the characters of
// MYID, ALIA and PWRD start as the loaded image holds them, so that a patch
// control file that leaves a setting out leaves that part of the image as it
// was; the lengths of the texts start at 0.
void InitTables();

ParamEntry& Param(int number);  // 1 to 33

}  // namespace image
