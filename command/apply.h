// parmpatch apply: the operation (apply.cpp, which says what it does), apart
// from its options (apply_command.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command/inputs.h"
#include "command/run.h"

namespace command {

struct ApplyOptions {
  std::string release;  // "i", "e" or empty: any
  int bank = kNoBank;
  std::string format;  // "bin", "ihex", "srec" or empty: by the output's extension
  bool dry_run = false;
  bool verbose = false;
  bool lax = false;    // read as the patchers read: findings are no refusal
  std::string output;  // empty: none given
  std::string image;
  std::vector<std::string> patch_files;
  std::vector<std::string> lines;  // -e LINE, read after the files
};

// "-" as an output: standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// Creates the output an image is written to, by the name ("-" standard
// output) into run.output: 0 or the error number. A terminal is refused
// (files::kErrorTerminalNamed): it takes no image.
int CreateImageOutput(Run& run, std::string_view name);

// Applies the patch control files to the image and saves it: the exit code.
int Apply(Run& run, const ApplyOptions& options);

}  // namespace command
