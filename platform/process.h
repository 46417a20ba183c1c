// Ending the program. Every end of the program, a normal one included, unwinds
// to the program entry as a ProgramEnd, so that the entry can remove a
// half-saved file and restore the terminal before the process exits.
#pragma once

#include <span>

namespace platform {

struct ProgramEnd {
  int exit_code;
};

[[noreturn]] inline void EndProgram(int exit_code) {
  throw ProgramEnd{exit_code};
}

// The command line: the arguments after the program's own name.
using Arguments = std::span<const char* const>;

}  // namespace platform
