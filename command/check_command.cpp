// parmpatch check [--release i|e | --image IMAGE] [--for-patchers] FILE...: the findings of
// patch control files before a flash.
#include <memory>
#include <string>

#include "command/cli.h"
#include "command/inputs.h"
#include "command/operations.h"
#include "command/subcommands.h"
#include "platform/process/exit_codes.h"

namespace command {

namespace exit_codes = platform::exit_codes;

namespace {

struct CheckOptions {
  std::vector<std::string> files;
  std::string release;
  std::string image;   // the release is this image's
  int bank = kNoBank;  // of a two-bank image
  bool for_patchers = false;
};

}  // namespace

void AddCheckCommand(CLI::App& app, Run& run, const LineNeeds& needs) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* check = AddSubcommand(
      app, needs, "check", "the findings of patch control files before a flash",
      "Reads each FILE as the patcher of its release reads it and writes a line FILE:LINE: "
      "finding, in the words of parmpatch apply, for each line the patcher would refuse (all of "
      "them, the password masked) and each line it reads in a way a sysop likely did not mean: "
      "column 5 neither = nor a blank, a value cut to its setting's capacity, a line over 100 "
      "characters, a call sign of other characters than A-Z and 0-9, a byte outside printable "
      "ASCII in a text, a line passed over or ignored although it looks like a setting, a "
      "setting of the other release, a setting given twice; and a line FILE: finding for a file "
      "that is empty, holds a NUL byte, sets nothing or is a firmware image. The release is the "
      "one given, or that of --image, else the one a dump names in its first line, else 1.22i. "
      "A FILE of - is standard input. Exit status 0 when clean, 1 on findings, 65 when a patcher "
      "would refuse a line, 66 when a file cannot be read.");
  AddReleaseOption(*check, needs, options->release, "read the files for release 1.22i or 1.22e");
  if (needs.MayName("--image")) {
    check
        ->add_option("--image", options->image,
                     "read the files for the release of this firmware image (its signon)")
        ->type_name("IMAGE");
  }
  AddBankOption(*check, needs, options->bank);
  if (needs.MayName("--for-patchers")) {
    check->add_flag("--for-patchers", options->for_patchers,
                    "also name SSID, ZIEL and DIGI when no line sets them: parmpatch-i and "
                    "parmpatch-e then write SSID 0, ZIEL4-0 and DIGI1-0");
  }
  check->add_option("FILE", options->files, "a patch control file")->required();
  check->callback([&run, options] {
    run.action = [options](Run& run) {
      const profiles::FirmwareProfile* release = ReleaseOfLetter(options->release);
      if (!options->image.empty()) {
        if (release != nullptr) {
          Say(run, "check: --release and --image both name the release; give one");
          return exit_codes::kUsage;
        }
        auto file = std::make_unique_for_overwrite<LoadedFile>();
        LoadFile(run, options->image, *file);
        release = &CheckBank(run, options->image, *file, options->bank);
        // The image of a record file may cover part of the EPROM only.
        if (std::size_t not_given = NotGivenInBank(*file, options->bank); not_given > 0) {
          Say(run, ShownName(run, options->image), ": ", std::to_string(not_given),
              " bytes no record gives, read as FF (the erased EPROM)");
        }
      }
      return CheckFiles(run, options->files, release, options->for_patchers);
    };
  });
}

}  // namespace command
