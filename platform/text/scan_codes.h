// The scan codes of the keys that have no character of their own, as the
// DOS keyboard gives them: such a key is read as 0 and then its scan code.
// The terminal's key table and the Windows console's both take them from
// here.
#pragma once

#include <cstdint>

namespace platform::scan_codes {

inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
// F1 to F10 follow each other; F11 and F12 stand apart from them.
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kF4 = 62;
inline constexpr std::uint8_t kF5 = 63;
inline constexpr std::uint8_t kF6 = 64;
inline constexpr std::uint8_t kF7 = 65;
inline constexpr std::uint8_t kF8 = 66;
inline constexpr std::uint8_t kF9 = 67;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
// Not a key: the window's size changed. The key read gives it only to a
// program that asked for it (terminal::ReportResizes), as 0 and this code.
inline constexpr std::uint8_t kWindowResized = 255;

}  // namespace platform::scan_codes
