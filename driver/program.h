// The program as a function: runs the whole program for one release and
// returns its exit code, so that in-process tests can run it like the real
// thing.
#pragma once

#include "image/firmware_image.h"
#include "image/settings.h"
#include "platform/console/console.h"
#include "platform/process/process.h"
#include "platform/io/io.h"
#include "platform/text/fixed_text.h"
#include "profiles/firmware_profile.h"

namespace driver {

struct RunOptions {
  // Where the screen goes; the program entry chooses it from the terminal.
  platform::console::Output screen = platform::console::Output::kModelOnly;
  int plain_text_fd = platform::io::kStandardError;  // for kPlainText
  int stream_fd = -1;                                // for kTerminalStream; -1: the terminal
  int stdout_fd =
      platform::io::kStandardOutput;  // takes the "Runtime error " line; -1: not written
};

struct RunResult {
  int exit_code = 0;
  platform::FixedText<64> runtime_error_line;  // empty unless a guarded operation failed
  // The settings and the image in memory, which the run works on: how it
  // left them.
  image::Settings settings;
  image::FirmwareImage image;
};

RunResult RunProgram(const profiles::FirmwareProfile& profile, platform::Arguments arguments,
                     const RunOptions& options);

}  // namespace driver
