// parmpatch edit: the operation (edit.cpp, which says what it does), apart
// from its options (edit_command.cpp).
#pragma once

#include <string>

#include "command/inputs.h"
#include "command/run.h"

namespace command {

struct EditOptions {
  std::string file;     // the patch control file, or with -o the image
  std::string image;    // --image: the image of the patch control file; empty: none
  std::string release;  // "i", "e" or empty
  std::string output;   // -o: where the image's edited settings go; empty: none
  int bank = kNoBank;
};

// The settings screen on the patch control file, or with an output on the
// image, saved when the sysop saves: the exit code. The options are those
// that reading the command line let through.
int Edit(Run& run, const EditOptions& options);

}  // namespace command
