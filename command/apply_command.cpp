// parmpatch apply's options; the operation is apply.cpp's.
#include <memory>

#include "command/apply.h"
#include "command/cli.h"
#include "command/help.h"
#include "command/subcommands.h"

namespace command {

// Declares the apply subcommand and binds its options and positionals to one ApplyOptions, which
// parsing fills and the callback hands to Apply. Options guarded by needs.MayName are registered
// only when it answers true, so a new one needs its own guard with exactly the names it registers.
void AddApplyCommand(CLI::App& app, Run& run, const LineNeeds& needs) {
  // Shared, because the parser keeps references to these fields after this function returns; the
  // callback's copy of the pointer keeps them alive.
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* apply = AddSubcommand(
      app, needs, "apply", "patch control files applied to an image, written to a new image",
      "Applies the patch control files PATCHFILE, in order, to the firmware image IMAGE (release "
      "1.22i or 1.22e, told by its signon) and writes the result to OUTPUT, saved safely. A "
      "setting that no line sets keeps the image's value, SSID, ZIEL and DIGI included (the "
      "patchers write 0, ZIEL4-0 and DIGI1-0 there). Every finding of every file, as parmpatch "
      "check finds it, is reported as FILE:LINE: finding, and then nothing is written (exit 65); "
      "so for an image of another size than 32768 bytes. --lax reads as the patchers read. Each -e "
      "LINE is a line of a patch control file read after the files (a PATCHFILE is then "
      "optional), named -e:N in findings. IMAGE "
      "may be raw binary, Intel HEX or S-records; of a 65536-byte file of two banks (a 27C512) "
      "--bank chooses the one to patch, and the whole file is written. OUTPUT is written as "
      "Intel HEX for .hex and .ihx, as S-records for .s19, .srec and .mot, else as raw binary, "
      "unless --format says. - as a PATCHFILE or IMAGE is standard input (once), -o - standard "
      "output (not a terminal). Quiet on success.");
  AddReleaseOption(*apply, needs, options->release,
                   "require the image to be release 1.22i or 1.22e");
  AddBankOption(*apply, needs, options->bank);
  if (needs.MayName("--format")) {
    // IsMember turns down any other word during parsing. Its description is emptied so that help
    // shows only the type name, not the set a second time.
    apply
        ->add_option("--format", options->format,
                     "write raw binary, Intel HEX or S-records (default: by OUTPUT's extension, "
                     ".hex .ihx Intel HEX, .s19 .srec .mot S-records, else binary)")
        ->check(CLI::IsMember({"bin", "ihex", "srec"}).description(""))
        ->type_name("bin|ihex|srec");
  }
  if (needs.MayName("--dry-run")) {
    apply->add_flag("--dry-run", options->dry_run,
                    "write nothing; print what would change, as parmpatch diff prints it, and the "
                    "findings");
  }
  if (needs.MayName("--lax")) {
    // A line that the patchers refuse too still ends the run with exit 65 under this flag.
    apply->add_flag("--lax", options->lax,
                    "read as the patchers read: findings are not refused (nor printed, unless "
                    "-v), and an image of another size than 32768 bytes is taken as they take it");
  }
  if (needs.MayName("-v,--verbose")) {
    apply->add_flag("-v,--verbose", options->verbose,
                    "print the changes on standard error after the save; with --lax the findings "
                    "too");
  }
  if (needs.MayName("-e")) {
    // Without allow_extra_args(false) a vector option would take the words that follow as well: in
    // -e LINE IMAGE, the image's name would become a second line.
    apply
        ->add_option("-e", options->lines,
                     "a line of a patch control file, read after the files; repeatable")
        ->allow_extra_args(false)
        ->type_name("LINE");
  }
  if (needs.MayName("-o,--output")) {
    // Not marked required, since --dry-run goes without it; Apply refuses an empty output
    // otherwise.
    apply
        ->add_option("-o,--output", options->output,
                     "the image to write; - for standard output; IMAGE to replace it")
        ->type_name("OUTPUT")
        ->group(std::string(kInTheUsageLine));
  }
  // Positionals fill in the order they are added, so IMAGE must stay ahead of the list: of a.bin
  // b.txt c.txt, the last two are patch files.
  apply->add_option("IMAGE", options->image, "the firmware image; - for standard input")
      ->required()
      ->type_name("IMAGE");
  // Optional here because -e lines may stand alone; Apply refuses a run with neither.
  apply
      ->add_option("PATCHFILE", options->patch_files,
                   "the patch control files, in order; - for standard input")
      ->type_name("PATCHFILE");
  // Parsing only stores the action; nothing is read or written until run.action is called. The
  // callback holds run by reference, so run must outlive the parse.
  apply->callback(
      [&run, options] { run.action = [options](Run& run) { return Apply(run, *options); }; });
}

}  // namespace command
