// parmpatch edit's options, and the checks of how they go together; the
// operation is edit.cpp's.
#include <memory>

#include "command/apply.h"
#include "command/cli.h"
#include "command/edit.h"
#include "command/inputs.h"
#include "command/subcommands.h"
#include "platform/process/exit_codes.h"

namespace command {

namespace exit_codes = platform::exit_codes;

// Parsing only fills the options and stores an action in run; the checks of how the options go
// together wait in that action, ahead of any file being opened.
void AddEditCommand(CLI::App& app, Run& run, const LineNeeds& needs) {
  // Shared because add_option keeps references to these fields and the callbacks use them after
  // this function has returned; each lambda's copy of the pointer keeps them alive.
  auto options = std::make_shared<EditOptions>();
  CLI::App* edit = AddSubcommand(
      app, needs, "edit", "a settings screen for a patch control file or an image",
      "Shows every setting of the patch control file FILE on a screen in the layout of the "
      "patchers' settings summary, with its keyword, name, limits and meaning; a value typed in "
      "is taken only when a patcher would take it. Ctrl-S saves FILE keeping its comments, order "
      "and line ends; Ctrl-Q quits. With --image the image gives the release and shows, dim, the "
      "values that FILE does not set. With -o, FILE is an image whose settings are edited and "
      "saved into OUTPUT as apply writes it: by its extension (.hex .ihx Intel HEX, .s19 .srec "
      ".mot "
      "S-records, else binary), of a 65536-byte file of two banks the one --bank chooses, the "
      "file written whole (-o FILE replaces it). Needs a terminal of at least 80x25 and uses all "
      "of a larger window.");
  // When the option is not registered, its field stays empty, which the checks below take as not
  // given.
  if (needs.MayName("--image")) {
    edit->add_option("--image", options->image, "the image whose release and values go with FILE")
        ->type_name("IMAGE");
  }
  AddReleaseOption(*edit, needs, options->release, "the release of FILE without --image");
  AddBankOption(*edit, needs, options->bank);
  if (needs.MayName("-o,--output")) {
    edit->add_option("-o,--output", options->output,
                     "FILE is an image; its edited settings are saved here")
        ->type_name("OUTPUT");
  }
  edit->add_option("FILE", options->file, "the patch control file, or with -o the image")
      ->required()
      ->type_name("FILE");
  // The inner lambda's run is its own parameter, not the captured one.
  edit->callback([&run, options] {
    run.action = [options](Run& run) {
      // Standard input is the keyboard of the screen.
      if (options->file == kStandardInputName || options->image == kStandardInputName) {
        Say(run, "edit: standard input (-) is the screen's keyboard; name a file");
        return exit_codes::kUsage;
      }
      // A patch control file has no banks: "--bank 1 FILE" alone ends here, while adding --image
      // or -o gives the bank an image to apply to.
      if (options->bank != kNoBank && options->output.empty() && options->image.empty()) {
        Say(run, "edit: --bank chooses the bank of an image: of IMAGE with -o, or of --image");
        return exit_codes::kUsage;
      }
      // With an output, Edit takes the image path, which never reads options.image, so --image
      // would be silently ignored.
      if (!options->output.empty()) {
        if (!options->image.empty()) {
          Say(run,
              "edit: --image names the image of a patch control file; with -o, FILE is the image");
          return exit_codes::kUsage;
        }
        // Refused before the screen opens, not at the first save, when edits would already be at
        // stake.
        if (options->output == kStandardOutputName) {
          Say(run, "edit: standard output (-) is the screen; name a file as OUTPUT");
          return exit_codes::kUsage;
        }
      }
      return Edit(run, *options);
    };
  });
}

}  // namespace command
