// Runs the whole program inside the test process, for the release of the
// test binary: the screen is the model only, keys come from a script, files
// are real files in the current directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/firmware_image.h"
#include "image/settings.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace testing_support {

struct InProcessResult {
  int exit_code = -1;
  platform::Screen screen;         // the model as the run left it
  std::string runtime_error_line;  // what would have gone to standard output
  std::string plain_text;          // the screen as plain text (with_plain_text only)
  image::Settings settings;        // the settings as the run left them
  image::FirmwareImage image{};    // the image in memory as the run left it
};

InProcessResult RunInProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::uint8_t>& keys = {},
                             bool with_plain_text = false);

// Line n (1 to 25) of the screen, trailing blanks removed.
std::string ScreenLine(const platform::Screen& screen, int line);
// The whole screen, 25 lines joined by newlines, trailing blanks removed.
std::string ScreenText(const platform::Screen& screen);
// One character per cell of line n: 'H' for high intensity, '.' otherwise.
std::string IntensityLine(const platform::Screen& screen, int line);

// Keys as typed: each character of the text is one key code.
std::vector<std::uint8_t> Keys(std::string_view typed);

}  // namespace testing_support
