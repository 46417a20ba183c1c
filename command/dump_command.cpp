// parmpatch dump [--password] IMAGE: the image's settings as a patch control
// file that the release's patcher applies.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "command/dump.h"
#include "command/inputs.h"
#include "command/output.h"
#include "command/subcommands.h"
#include "platform/exit_codes.h"

namespace command {
namespace {

struct DumpOptions {
  std::string image;
  bool with_password = false;
};

int Dump(Run& run, const DumpOptions& options) {
  LoadedImage loaded;
  LoadImage(run, options.image, loaded);
  dump::DumpText text = dump::DumpSettings(loaded.image, *loaded.profile, ShownName(options.image),
                                           options.with_password);
  dump::Output out(STDOUT_FILENO);
  for (std::size_t i = 0; i < text.count; ++i) out.Line(text.lines[i].view(), dump::kPatchLineEnd);
  return Finish(run, out.Flush(), platform::exit_codes::kSuccess);
}

}  // namespace

void AddDumpCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* dump = AddSubcommand(
      app, "dump", "the image's settings as a patch control file",
      "Writes the settings of IMAGE (release 1.22i or 1.22e, told by its signon) as a patch "
      "control file with CR LF line ends that parmpatch-i or parmpatch-e applies. A setting that "
      "no line can express is left out with a comment that says why. The password is left out "
      "unless --password is given.");
  dump->add_flag("--password", options->with_password,
                 "write the PWRD line too: the node's password in the clear");
  dump->add_option("IMAGE", options->image, "the firmware image; - for standard input")
      ->required()
      ->type_name("IMAGE");
  dump->callback(
      [&run, options] { run.action = [options](Run& run) { return Dump(run, *options); }; });
}

}  // namespace command
