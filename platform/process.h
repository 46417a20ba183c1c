// Ending the program. Every end of the program, a normal one included, unwinds
// to the program entry as a ProgramEnd, so that the entry can remove a
// half-saved file and restore the terminal before the process exits.
#pragma once

#include <span>

#include "platform/fixed_text.h"

namespace platform {

struct ProgramEnd {
  int exit_code;
  // A line for standard output, written by the entry once the terminal has
  // been restored; empty for most ends.
  FixedText<64> standard_output_line{};
};

[[noreturn]] inline void EndProgram(int exit_code) {
  throw ProgramEnd{exit_code};
}

// The start of every program, before anything else: the process is made not
// dumpable (the node's password passes through its memory: no core file may
// hold it, and no other process of the user may read it, as ssh-agent does),
// and a standard descriptor that the caller closed is opened on /dev/null, so
// that no file the program opens can take its number and receive its text.
void PrepareProcess();

// The command line: the arguments after the program's own name.
using Arguments = std::span<const char* const>;

}  // namespace platform
