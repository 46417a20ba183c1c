// What the interactive screens must show, written down apart from the
// program's own code: the banner title and the settings summary, line by line.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "verification/expected_layout.h"
#include "verification/this_profile.h"

namespace terminal_tests {

inline bool Routes() {
  return testing_support::ThisProfile().has_ziel_digi;
}

inline std::string Title() {
  return Routes() ? "***** Parameter Patch Program for Korvix 1.22i ****"
                  : "***** Parameter Patch Program for Korvix 1.22e ****";
}

inline std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Puts text into line at a column counted from 1.
inline void Place(std::string& line, int column, const std::string& text) {
  if (line.size() < static_cast<std::size_t>(column - 1) + text.size())
    line.resize(static_cast<std::size_t>(column - 1) + text.size(), ' ');
  line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
}

// Lines 5 to 15: three entries a line, the numbers ending in columns 2, 30
// and 58, the names from columns 5, 33 and 61, the values from 18, 46 and 74.
inline std::array<std::string, 11> ParameterLines(const std::array<std::uint16_t, 33>& values) {
  std::array<std::string, 11> lines;
  for (int n = 1; n <= 33; ++n) {
    std::string& line = lines[static_cast<std::size_t>((n - 1) / 3)];
    int base = ((n - 1) % 3) * 28;
    std::string number = std::to_string(n);
    Place(line, base + 3 - static_cast<int>(number.size()), number);
    Place(line, base + 5, std::string(expected::kParameters[static_cast<std::size_t>(n - 1)].name));
    Place(line, base + 18, std::to_string(values[static_cast<std::size_t>(n - 1)]));
  }
  for (std::string& line : lines) line = TrimRight(line);
  return lines;
}

}  // namespace terminal_tests

namespace terminal_tests {

// A patch control file that sets everything: each parameter to its maximum,
// an 80-character password, all texts, and ZIEL and DIGI (which 1.22e takes
// for lines of no meaning).
inline std::string FullPatchFile() {
  std::string text = "; every setting\r\nMYID=QX1NOD\r\nALIA=HILL\r\nSSID=15\r\n";
  text += "PWRD=" + std::string(40, '#') + std::string(40, '~') + "\r\n";
  text += "CTXT=Welcome to HILL\r\nQTXT=73 and bye\r\nCMDT=Type ? for help\\Enjoy\r\n";
  text += "ZIEL=qx2dst-7\r\nDIGI=QX3DIG\r\n";
  for (int n = 1; n <= 33; ++n) {
    char line[32];
    std::snprintf(
        line, sizeof line, "PA%02d=%u\r\n", n,
        static_cast<unsigned>(expected::kParameters[static_cast<std::size_t>(n - 1)].max));
    text += line;
  }
  return text;
}

inline std::array<std::uint16_t, 33> MaximumValues() {
  std::array<std::uint16_t, 33> values{};
  for (std::size_t i = 0; i < 33; ++i) values[i] = expected::kParameters[i].max;
  return values;
}

// The summary of FullPatchFile, lines 1 to 23 (trailing blanks removed),
// below the banner.
inline std::vector<std::string> FullSummaryLines() {
  std::vector<std::string> lines(24);
  lines[3] = "Ident: HILL    Call: QX1NOD  SSID: 15";
  auto parameters = ParameterLines(MaximumValues());
  for (int i = 0; i < 11; ++i)
    lines[static_cast<std::size_t>(5 + i)] = parameters[static_cast<std::size_t>(i)];
  lines[17] = "Pwd:  " + std::string(40, '*') + "   Flags set by Parm30: 0 1 2 3";
  lines[18] = "      " + std::string(40, '*') + "   4 5 6 7 8 9 10 11 12 13 14 15";
  const std::string texts = "CTXT: 'Welcome to HILL '     QTXT: '73 and bye'";
  const std::string command = "CMDT: 'Type ? for help\\Enjoy'";
  if (Routes()) {
    lines[19] = texts;
    lines[20] = command;
    lines[21] = "ZIEL: QX2DST-7   DIGI: QX3DIG-0";
  } else {
    lines[20] = texts;
    lines[22] = command;
  }
  return lines;
}

// The intensity of FullSummaryLines' line 3 ("H" for high, "." for normal)
// as far as it holds text: the three values are high intensity.
inline std::string IdentityLineIntensity() {
  return std::string(7, '.') + std::string(6, 'H') + std::string(8, '.') + std::string(6, 'H') +
         std::string(8, '.') + "HH";
}

inline int CommandLine() {
  return Routes() ? 20 : 22;
}

}  // namespace terminal_tests
