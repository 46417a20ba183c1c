// parmpatch show: the operation (show.cpp), apart from its options
// (show_command.cpp).
#pragma once

#include <string>
#include <vector>

#include "command/inputs.h"
#include "command/run.h"

namespace command {

struct ShowOptions {
  std::vector<std::string> images;
  bool json = false;
  bool with_password = false;
  int bank = kNoBank;
};

// The settings of each image, or of each bank and the file: the exit code.
int ShowImages(Run& run, const ShowOptions& options);

}  // namespace command
