// The entry of the parmpatch command: prepares the process and the signals,
// reads the command line, runs the chosen subcommand and, whatever ended
// it, cleans up.
#pragma once

namespace command {

int ProgramMain(int argc, char** argv);

}  // namespace command
