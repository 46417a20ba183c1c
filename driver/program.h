// The program entry, as a function: runs the whole program and returns its
// exit code, so that in-process tests can run it like the real thing.
#pragma once

#include "platform/console.h"
#include "platform/process.h"

namespace driver {

struct RunOptions {
  // Where the screen goes; the program entry chooses it from the terminal.
  platform::console::Output screen = platform::console::Output::kModelOnly;
  int plain_text_fd = 2;  // for kPlainText
  int stdout_fd = 1;      // takes the "Runtime error " line
};

int RunProgram(platform::Arguments arguments, const RunOptions& options);

}  // namespace driver
