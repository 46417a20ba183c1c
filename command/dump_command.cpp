// parmpatch dump [--password] [-o FILE] IMAGE: the image's settings as a
// patch control file that the release's patcher applies.
#include <memory>

#include "command/cli.h"
#include "command/inputs.h"
#include "command/operations.h"
#include "command/subcommands.h"

namespace command {

namespace {

struct DumpOptions {
  std::string image;
  std::string output;
  bool with_password = false;
  int bank = kNoBank;
};

}  // namespace

void AddDumpCommand(CLI::App& app, Run& run, const LineNeeds& needs) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* dump = AddSubcommand(
      app, needs, "dump", "the image's settings as a patch control file",
      "Writes the settings of IMAGE (release 1.22i or 1.22e, told by its signon) as a patch "
      "control file with CR LF line ends that parmpatch-i or parmpatch-e applies. A setting that "
      "no line can express is left out with a comment that says why. The password is left out "
      "unless --password is given. IMAGE may be - for standard input.");
  if (needs.MayName("-o,--output")) {
    dump->add_option("-o,--output", options->output,
                     "write to FILE instead of standard output, saved whole or not at all (mode "
                     "0600 with --password)")
        ->type_name("FILE");
  }
  if (needs.MayName("--password")) {
    dump->add_flag("--password", options->with_password,
                   "write the PWRD line too: the node's password in the clear");
  }
  AddBankOption(*dump, needs, options->bank);
  dump->add_option("IMAGE", options->image, "the firmware image")->required();
  dump->callback([&run, options] {
    run.action = [options](Run& run) {
      return DumpImage(run, options->image, options->with_password, options->output, options->bank);
    };
  });
}

}  // namespace command
