// Runs the whole program inside the test process, for the release of the
// test binary: the screen is the model only (unless asked otherwise), keys come
// from a script, files are real files in the current directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/firmware_image.h"
#include "image/settings.h"
#include "platform/console/console.h"
#include "platform/text/screen.h"
#include "tests/support/screen_text.h"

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

// Where the screen goes besides the model: nowhere, as plain text (read back
// into plain_text), or as the stream of automatic mode on a terminal, every
// write of the console going out at once (for faults at the screen's writes).
enum class ScreenGoesTo : std::uint8_t { kModelOnly, kPlainText, kStream };
InProcessResult RunInProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::uint8_t>& keys, ScreenGoesTo screen);

}  // namespace testing_support
