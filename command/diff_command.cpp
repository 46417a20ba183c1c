// parmpatch diff OLD NEW: the settings in which two images differ, also
// across the two releases.
#include <CLI/CLI.hpp>
#include <memory>

#include "command/diff.h"
#include "command/inputs.h"
#include "command/operations.h"
#include "command/output.h"
#include "command/subcommands.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"

namespace command {

namespace exit_codes = platform::exit_codes;

int DiffImages(Run& run, std::string_view old_name, std::string_view new_name, bool across_releases,
               int bank) {
  if (old_name == kStandardInputName && new_name == kStandardInputName && !run.parmdump_rules) {
    Say(run, "standard input can be only one of the two images");
    End(exit_codes::kUsage);
  }
  LoadedImage old_image;
  LoadedImage new_image;
  LoadImage(run, old_name, old_image, bank);
  LoadImage(run, new_name, new_image, bank);
  if (old_image.profile != new_image.profile && !across_releases) {
    Say(run, ShownName(run, old_name), " is release ", old_image.profile->release, ", ",
        ShownName(run, new_name), " is release ", new_image.profile->release,
        ": their settings lie at other offsets");
    End(exit_codes::kDataError);
  }
  dump::DumpText diff = diff::DiffSettings({old_image.image, *old_image.profile},
                                           {new_image.image, *new_image.profile});
  output::Output out(platform::io::kStandardOutput);
  for (std::size_t i = 0; i < diff.count; ++i) out.Line(diff.lines[i].view());
  return Finish(run, out.Flush(), diff.count == 0 ? exit_codes::kSuccess : exit_codes::kFindings);
}

namespace {

struct DiffOptions {
  std::string old_image;
  std::string new_image;
  int bank = kNoBank;
};

}  // namespace

void AddDiffCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<DiffOptions>();
  CLI::App* diff = AddSubcommand(
      app, "diff", "the settings in which two images differ",
      "Writes one line for each setting in which the images OLD and NEW differ (PA18 Frack: 3 "
      "-> 7; the password only as PWRD: differs). Bytes outside the settings are not compared. "
      "Images of the two releases are compared setting by setting; ZIEL and DIGI are then shown "
      "as held by release 1.22i only. Either image may be - for standard input. Exit status 0 "
      "when no setting differs, 1 when one does.");
  AddBankOption(*diff, options->bank);
  diff->add_option("OLD", options->old_image, "the image before")->required();
  diff->add_option("NEW", options->new_image, "the image after")->required();
  diff->callback([&run, options] {
    run.action = [options](Run& run) {
      return DiffImages(run, options->old_image, options->new_image, true, options->bank);
    };
  });
}

}  // namespace command
