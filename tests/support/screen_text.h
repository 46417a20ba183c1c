// The screen model as text, for comparing what a run showed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/screen.h"

namespace testing_support {

// Line n (1 to 25) of the screen, trailing blanks removed.
std::string ScreenLine(const platform::Screen& screen, int line);
// The whole screen, 25 lines joined by newlines, trailing blanks removed.
std::string ScreenText(const platform::Screen& screen);
// One character per cell of line n: 'H' for high intensity, '.' otherwise.
std::string IntensityLine(const platform::Screen& screen, int line);

// Keys as typed: each character of the text is one key code.
std::vector<std::uint8_t> Keys(std::string_view typed);

}  // namespace testing_support
