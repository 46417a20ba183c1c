// parmpatch dump [--password] [-o FILE] IMAGE: the image's settings as a
// patch control file that the release's patcher applies.
#include <CLI/CLI.hpp>
#include <memory>

#include "command/dump.h"
#include "command/inputs.h"
#include "command/operations.h"
#include "command/output.h"
#include "command/subcommands.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"

namespace command {

namespace exit_codes = platform::exit_codes;
namespace files = platform::files;

namespace {

struct DumpOptions {
  std::string image;
  std::string output;
  bool with_password = false;
  int bank = kNoBank;
};

// The dump as a terminal shows it: every byte outside printable ASCII as
// "?", and a note that says so and where the exact form is to be had.
int ShowDump(Run& run, int descriptor, const dump::DumpText& text, bool with_password) {
  output::Output out(descriptor);
  for (std::size_t i = 0; i < text.count; ++i) out.Line(text.lines[i].view(), dump::kPatchLineEnd);
  if (std::size_t shown = out.ShownAsQuestionMarks(); shown > 0) {
    // What the terminal shows is not what the image holds: the comment says
    // where the exact form is to be had.
    dump::TextLine note("; ");
    note.AppendDecimal(static_cast<unsigned>(shown));
    note.Append(shown == 1 ? " byte outside printable ASCII is"
                           : " bytes outside printable ASCII are");
    note.Append(" shown as \"?\" on the terminal; the exact form needs ");
    if (run.parmdump_rules) {
      note.Append("a redirect to a file: ");
      note.Append(with_password ? "(umask 077; parmdump --password IMAGE > FILE)"
                                : "parmdump IMAGE > FILE");
    } else {
      note.Append(with_password ? "parmpatch dump --password -o FILE IMAGE"
                                : "parmpatch dump -o FILE IMAGE");
    }
    out.Line(note.view(), dump::kPatchLineEnd);
  }
  return Finish(run, out.Flush(), exit_codes::kSuccess);
}

// The text into the output file, saved as the patchers save an image; a
// terminal named as the output shows it as standard output on one does.
int SaveText(Run& run, std::string_view name, const dump::DumpText& text, bool with_password,
             const NamedInput& image) {
  if (int error = files::Create(name, run.output, files::NameRules::kLinux); error != 0) {
    RefuseFile(run, QuotedName(name), error, exit_codes::kCannotCreate);
  }
  RefuseAnInputAsOutput(run, name, std::span(&image, 1));
  if (files::IsTerminal(run.output)) {
    int exit_code = ShowDump(run, run.output.descriptor.get(), text, with_password);
    files::Abandon(run.output);
    return exit_code;
  }
  std::string all;
  for (std::size_t i = 0; i < text.count; ++i) {
    all += text.lines[i].view();
    all += dump::kPatchLineEnd;
  }
  // The password in the clear is for its owner's eyes alone, also in a file
  // that was readable by others before.
  if (with_password) files::KeepPrivate(run.output);
  int error =
      files::Write(run.output, reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
  if (error == 0) error = files::Close(run.output);
  if (error != 0) {
    files::Abandon(run.output);
    RefuseFile(run, QuotedName(name), error, exit_codes::kIoError, FileStep::kRead);
  }
  return exit_codes::kSuccess;
}

}  // namespace

int DumpImage(Run& run, std::string_view image_name, bool with_password, std::string_view output,
              int bank) {
  LoadedImage loaded;
  LoadImage(run, image_name, loaded, bank);
  dump::DumpText text =
      dump::DumpSettings(loaded.image, *loaded.profile, ShownName(run, image_name), with_password,
                         run.parmdump_rules ? "parmdump --password" : "parmpatch dump --password",
                         !run.parmdump_rules);
  if (!output.empty() && output != kStandardInputName) {
    return SaveText(run, output, text, with_password,
                    {ShownName(run, image_name), loaded.identity});
  }
  return ShowDump(run, platform::io::kStandardOutput, text, with_password);
}

void AddDumpCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* dump = AddSubcommand(
      app, "dump", "the image's settings as a patch control file",
      "Writes the settings of IMAGE (release 1.22i or 1.22e, told by its signon) as a patch "
      "control file with CR LF line ends that parmpatch-i or parmpatch-e applies. A setting that "
      "no line can express is left out with a comment that says why. The password is left out "
      "unless --password is given. IMAGE may be - for standard input.");
  dump->add_option("-o,--output", options->output,
                   "write to FILE instead of standard output, saved whole or not at all (mode "
                   "0600 with --password)")
      ->type_name("FILE");
  dump->add_flag("--password", options->with_password,
                 "write the PWRD line too: the node's password in the clear");
  AddBankOption(*dump, options->bank);
  dump->add_option("IMAGE", options->image, "the firmware image")->required();
  dump->callback([&run, options] {
    run.action = [options](Run& run) {
      return DumpImage(run, options->image, options->with_password, options->output, options->bank);
    };
  });
}

}  // namespace command
