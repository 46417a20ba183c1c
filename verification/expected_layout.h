// The image layout as the node firmware has it, written down once more for
// the tests, apart from the program's own tables: a test that computed its
// expectations from the program's tables could not see a wrong offset.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace expected {

struct Parameter {
  std::string_view name;
  std::uint16_t offset;
  std::uint16_t min;
  std::uint16_t max;
};

// PA01 to PA33 in order.
inline constexpr std::array<Parameter, 33> kParameters{{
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

// The offset of parameter n (1 to 33).
constexpr std::uint16_t ParamOffset(int n) {
  return kParameters[static_cast<std::size_t>(n - 1)].offset;
}

inline constexpr std::uint16_t kMyid = 134;
inline constexpr std::uint16_t kSsid = 140;
inline constexpr std::uint16_t kAlia = 141;
inline constexpr std::uint16_t kPwrd = 211;

struct Release {
  bool routes;  // ZIEL and DIGI exist
  std::string_view image_name;
  std::string_view signon;
  std::uint16_t ctxt;
  std::uint16_t qtxt;
  std::uint16_t cmdt;
  std::uint16_t ziel;
  std::uint16_t digi;
};

inline constexpr Release k122i{true,  "KX122I.BIN", "Korvix 1.22i by QX9ABC", 19991, 20013, 20084,
                               10686, 10693};
inline constexpr Release k122e{
    false, "KX122E.BIN", "Korvix 1.22e by QX9ABC", 19832, 19854, 19942, 0, 0};

}  // namespace expected
