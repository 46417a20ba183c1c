// Ending the program. Every end of a run, a normal one included, unwinds to
// RunProgram as a ProgramEnd, so that it can remove a half-saved file and
// restore the terminal before the process exits.
//
// The platform only notes a signal and reports it (an operation returns
// EINTR); the run ends on it here, in one place: Ctrl-C (kCtrlBreak) with "^C"
// and exit 255, any other signal with 128 + the signal.
#pragma once

#include <cerrno>

#include "platform/text/fixed_text.h"

namespace driver {

struct ProgramEnd {
  int exit_code;
  // A line for standard output, written by RunProgram once the terminal has
  // been restored; empty for most ends.
  platform::FixedText<64> standard_output_line{};
};

[[noreturn]] inline void EndProgram(int exit_code) {
  throw ProgramEnd{exit_code};
}

// Ends the run on the signal the platform noted, if any. From then on no wait
// begins until the next run.
void ActOnSignals();

// The result of a write whose failure does not stop the run (the start-up
// texts, the error block, a refusal): only a noted signal ends it.
inline void Unguarded(int error) {
  if (error == EINTR) ActOnSignals();
}

}  // namespace driver
