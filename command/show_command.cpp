// parmpatch show's options; the operation is show.cpp's.
#include <memory>

#include "command/cli.h"
#include "command/show.h"
#include "command/subcommands.h"

namespace command {

void AddShowCommand(CLI::App& app, Run& run, const LineNeeds& needs) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* show = AddSubcommand(
      app, needs, "show", "the image's settings as a summary, or as JSON; of several, one table",
      "Writes the settings of IMAGE as the settings summary of the patchers' interactive mode "
      "shows them, in plain text (the password as asterisks), and the checksums a programmer "
      "shows of its buffer: the 16-bit byte sum and the CRC-32; with --json as one JSON object: "
      "the file, the release, then each setting under its keyword, numbers as numbers and texts "
      "as strings, the password left out unless --password is given, then byte_sum, crc32 and "
      "bytes_not_given. A file of two banks (65536 bytes) shows each bank and the whole file, "
      "unless --bank chooses one. Of several images, one table: a row per setting, a column per "
      "image, rows whose values differ marked with *; with --json an array of their objects. "
      "An IMAGE may be - for standard input.");
  if (needs.MayName("--json")) show->add_flag("--json", options->json, "write JSON");
  if (needs.MayName("--password")) {
    show->add_flag("--password", options->with_password,
                   "with --json: the password too, in the clear");
  }
  AddBankOption(*show, needs, options->bank);
  show->add_option("IMAGE", options->images, "the firmware images")->required();
  show->callback(
      [&run, options] { run.action = [options](Run& run) { return ShowImages(run, *options); }; });
}

}  // namespace command
