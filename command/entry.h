// The entry of the parmpatch command: prepares the process and the signals,
// reads the command line, runs the chosen subcommand and, whatever ended
// it, cleans up.
#pragma once

#include <string_view>

#include "command/run.h"

namespace command {

// Reads the command line and runs what it asks for: the exit code.
using CommandLine = int (*)(Run& run, int argc, char** argv);

// The parmpatch command.
int ProgramMain(int argc, char** argv);
// A program of the same kind with a command line of its own (parmdump):
// program is the name its error lines begin with.
int ProgramMain(int argc, char** argv, std::string_view program, CommandLine command_line);

}  // namespace command
