// parmpatch map's options; the operation is map.cpp's.
#include <memory>

#include "command/cli.h"
#include "command/map.h"
#include "command/subcommands.h"

namespace command {

void AddMapCommand(CLI::App& app, Run& run, const LineNeeds& needs) {
  auto options = std::make_shared<MapOptions>();
  CLI::App* map = AddSubcommand(
      app, needs, "map", "where each setting lies in the image",
      "Writes the image map of the release: every setting with its offset in decimal and in hex "
      "and its width in bytes, in the order of the image, and the window in which the signon "
      "may start; with IMAGE also the bytes it holds there in hex (the password's left out) and "
      "where its signon starts. The release is the one given, else IMAGE's, else 1.22i. With "
      "--bank 1 the offsets are those of the file (8000-FFFF).");
  AddReleaseOption(*map, needs, options->release, "the map of release 1.22i or 1.22e");
  AddBankOption(*map, needs, options->bank);
  map->add_option("IMAGE", options->image, "the firmware image; - for standard input")
      ->type_name("IMAGE");
  map->callback(
      [&run, options] { run.action = [options](Run& run) { return Map(run, *options); }; });
}

}  // namespace command
