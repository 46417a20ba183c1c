// parmpatch map: the operation (map.cpp), apart from its options
// (map_command.cpp).
#pragma once

#include <string>

#include "command/inputs.h"
#include "command/run.h"

namespace command {

struct MapOptions {
  std::string release;  // "i", "e" or empty
  int bank = kNoBank;
  std::string image;  // empty: none
};

// The image map of the release, with the image's bytes if one is given: the
// exit code.
int Map(Run& run, const MapOptions& options);

}  // namespace command
