// parmpatch: reads, checks and compares the settings of firmware images and
// patch control files, one subcommand each.
#include "command/entry.h"

int main(int argc, char** argv) {
  return command::ProgramMain(argc, argv);
}
