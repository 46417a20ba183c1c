// parmpatch diff OLD NEW: the settings in which two images differ, also
// across the two releases.
#include <memory>

#include "command/cli.h"
#include "command/inputs.h"
#include "command/operations.h"
#include "command/subcommands.h"

namespace command {

namespace {

struct DiffOptions {
  std::string old_image;
  std::string new_image;
  int bank = kNoBank;
};

}  // namespace

void AddDiffCommand(CLI::App& app, Run& run, const LineNeeds& needs) {
  auto options = std::make_shared<DiffOptions>();
  CLI::App* diff = AddSubcommand(
      app, needs, "diff", "the settings in which two images differ",
      "Writes one line for each setting in which the images OLD and NEW differ (PA18 Frack: 3 "
      "-> 7; the password only as PWRD: differs). Bytes outside the settings are not compared. "
      "Images of the two releases are compared setting by setting; ZIEL and DIGI are then shown "
      "as held by release 1.22i only. Either image may be - for standard input. Exit status 0 "
      "when no setting differs, 1 when one does.");
  AddBankOption(*diff, needs, options->bank);
  diff->add_option("OLD", options->old_image, "the image before")->required();
  diff->add_option("NEW", options->new_image, "the image after")->required();
  diff->callback([&run, options] {
    run.action = [options](Run& run) {
      return DiffImages(run, options->old_image, options->new_image, true, options->bank);
    };
  });
}

}  // namespace command
