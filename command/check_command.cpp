// parmpatch check [--release i|e | --image IMAGE] [--for-patchers] FILE...: the findings of
// patch control files before a flash.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>

#include "command/check.h"
#include "command/findings.h"
#include "command/inputs.h"
#include "command/operations.h"
#include "command/output.h"
#include "command/subcommands.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "profiles/releases.h"

namespace command {

namespace exit_codes = platform::exit_codes;
namespace files = platform::files;

namespace {

// The findings of one file: its exit code.
int CheckOne(Run& run, std::string_view name, const profiles::FirmwareProfile* release,
             bool for_patchers, dump::Output& out) {
  std::string shown = ShownName(run, name);
  const profiles::FirmwareProfile* image_release = nullptr;
  int error = run.parmdump_rules ? OpenInput(run, name, run.input)
                                 : OpenPatchFile(run, name, image_release);
  if (error != 0) {
    SayRefused(run, shown, error, FileStep::kOpen);
    return exit_codes::kNoInput;
  }
  if (image_release != nullptr) {
    files::Release(run.input);
    dump::WriteFinding(out, shown, 0, findings::ImageGivenAsPatchFile(*image_release).view());
    return exit_codes::kFindings;
  }
  // A record file is an image, never read as lines.
  if (int peek_error = 0; IsRecordFile(run.input, peek_error)) {
    files::Release(run.input);
    dump::WriteFinding(out, shown, 0, kRecordFileNoPatchFile);
    return exit_codes::kDataError;
  }
  if (release == nullptr) {
    // The file is read once (a FIFO, a pipe): its first line is looked at
    // without being taken.
    platform::FixedText<files::kLineCapacity> first;
    if (int error = files::PeekLine(run.input, first); error != 0) {
      files::Release(run.input);
      out.Flush();
      SayRefused(run, shown, error, FileStep::kRead);
      return exit_codes::kNoInput;
    }
    release = dump::ReleaseOfDump(first.view());
    if (release == nullptr) release = &profiles::kRelease122i;
  }
  dump::CheckFindings findings = dump::CheckPatchFile(run.input,
                                                      {.profile = *release,
                                                       .name = shown,
                                                       .for_patchers = for_patchers,
                                                       .file_findings = !run.parmdump_rules},
                                                      out);
  files::Release(run.input);
  if (findings.io_error != 0) {
    out.Flush();
    SayRefused(run, shown, findings.io_error, FileStep::kRead);
    return exit_codes::kNoInput;
  }
  return findings.refused > 0    ? exit_codes::kDataError
         : findings.mistyped > 0 ? exit_codes::kFindings
                                 : exit_codes::kSuccess;
}

struct CheckOptions {
  std::vector<std::string> files;
  std::string release;
  std::string image;   // the release is this image's
  int bank = kNoBank;  // of a two-bank image
  bool for_patchers = false;
};

}  // namespace

int CheckFiles(Run& run, std::span<const std::string> names,
               const profiles::FirmwareProfile* release, bool for_patchers) {
  if (std::count(names.begin(), names.end(), kStandardInputName) > 1 && !run.parmdump_rules) {
    Say(run, "standard input can be checked only once");
    return exit_codes::kUsage;
  }
  dump::Output out(platform::io::kStandardOutput);
  int exit_code = exit_codes::kSuccess;
  for (const std::string& name : names) {
    exit_code = std::max(exit_code, CheckOne(run, name, release, for_patchers, out));
  }
  return Finish(run, out.Flush(), exit_code);
}

void AddCheckCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* check = AddSubcommand(
      app, "check", "the findings of patch control files before a flash",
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
  check->add_option("--release", options->release, "read the files for release 1.22i or 1.22e")
      ->check(CLI::IsMember({"i", "e"}).description(""))
      ->type_name("i|e");
  check
      ->add_option("--image", options->image,
                   "read the files for the release of this firmware image (its signon)")
      ->type_name("IMAGE");
  AddBankOption(*check, options->bank);
  check->add_flag("--for-patchers", options->for_patchers,
                  "also name SSID, ZIEL and DIGI when no line sets them: parmpatch-i and "
                  "parmpatch-e then write SSID 0, ZIEL4-0 and DIGI1-0");
  check->add_option("FILE", options->files, "a patch control file")->required();
  check->callback([&run, options] {
    run.action = [options](Run& run) {
      const profiles::FirmwareProfile* release = nullptr;
      if (options->release == "i") release = &profiles::kRelease122i;
      if (options->release == "e") release = &profiles::kRelease122e;
      if (!options->image.empty()) {
        if (release != nullptr) {
          Say(run, "check: --release and --image both name the release; give one");
          return exit_codes::kUsage;
        }
        auto file = std::make_unique<LoadedFile>();
        LoadFile(run, options->image, *file);
        LoadedImage loaded;
        TakeImage(run, options->image, *file, options->bank, loaded);
        release = loaded.profile;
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
