// The entry of the parmpatch command: prepares the process and the signals,
// reads the command line, runs the chosen subcommand and, whatever ended
// it, cleans up.
#pragma once

#include <string>
#include <string_view>

#include "command/run.h"

namespace command {

// Reads the command line and runs what it asks for: the exit code.
using CommandLine = int (*)(Run& run, int argc, char** argv);

// The parmpatch command.
int ProgramMain(int argc, char** argv);

// What parmpatch's command line asks for: a subcommand to run (run.action),
// or a text for standard output (--help, --version: exit code 0) or for
// standard error (wrong usage: 64). Nothing is written yet.
struct ParsedLine {
  bool run = false;
  int exit_code = 0;
  std::string out;
  std::string err;
};
// Which subcommands' parsers are built: those the line needs (a run), or all
// of them, which must answer every line the same.
enum class Building : unsigned char { kWhatTheLineNeeds, kEverySubcommand };
ParsedLine ReadCommandLine(Run& run, int argc, const char* const* argv,
                           Building building = Building::kWhatTheLineNeeds);
// A command line that only writes a text and has nothing to undo
// (parmpatch --version): none of its signals is caught.
using TextOnlyLine = bool (*)(int argc, const char* const* argv);
// A program of the same kind with a command line of its own (parmdump):
// program is the name its error lines begin with.
int ProgramMain(int argc, char** argv, std::string_view program, CommandLine command_line,
                TextOnlyLine text_only = nullptr);

}  // namespace command
