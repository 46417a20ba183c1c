// parmpatch show [--json] [--password] IMAGE: the image's settings, as the
// summary of interactive mode shows them or as one JSON object.
#include <CLI/CLI.hpp>
#include <memory>

#include "command/dump.h"
#include "command/inputs.h"
#include "command/json.h"
#include "command/operations.h"
#include "command/output.h"
#include "command/subcommands.h"
#include "patchfile/summary.h"
#include "platform/console/console.h"
#include "platform/process/exit_codes.h"
#include "platform/io/io.h"
#include "platform/terminal/terminal.h"

namespace command {

namespace exit_codes = platform::exit_codes;

namespace {

// The screen of interactive mode at its second question, drawn in a screen
// model and written out as text lines.
void WriteSummary(const LoadedImage& loaded, dump::Output& out) {
  namespace console = platform::console;
  const profiles::FirmwareProfile& profile = *loaded.profile;
  image::Settings settings = dump::SettingsAfterOwnDump(loaded.image, profile);
  console::Prepare(console::Output::kModelOnly);
  console::HighIntensity();
  (void)console::Write(profile.banner);
  (void)console::EndLine();
  console::NormalIntensity();
  (void)patchfile::ShowSummary(settings, profile);
  const platform::Screen& screen = console::Model();
  for (int line = 1; line < screen.line; ++line) {
    platform::FixedText<platform::kScreenColumns> text;
    for (const platform::Cell& cell : screen.rows[line - 1]) {
      text.Append(platform::terminal::Glyph(cell.character));
    }
    out.Line(dump::TrimmedRight(text.view()));
  }
}

struct ShowOptions {
  std::string image;
  bool json = false;
  bool with_password = false;
};

}  // namespace

int ShowImage(Run& run, std::string_view image_name, ShowForm form, bool with_password) {
  LoadedImage loaded;
  LoadImage(run, image_name, loaded);
  dump::Output out(platform::io::kStandardOutput);
  if (form == ShowForm::kJson) {
    out.Write(SettingsJson(loaded.image, *loaded.profile, with_password));
  } else {
    WriteSummary(loaded, out);
  }
  return Finish(run, out.Flush(), exit_codes::kSuccess);
}

void AddShowCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<ShowOptions>();
  CLI::App* show = AddSubcommand(
      app, "show", "the image's settings as a summary, or as JSON",
      "Writes the settings of IMAGE as the settings summary of the patchers' interactive mode "
      "shows them, in plain text (the password as asterisks); with --json as one JSON object: "
      "the release, then each setting under its keyword, numbers as numbers and texts as "
      "strings, the password left out unless --password is given. IMAGE may be - for standard "
      "input.");
  show->add_flag("--json", options->json, "write one JSON object");
  show->add_flag("--password", options->with_password,
                 "with --json: the password too, in the clear");
  show->add_option("IMAGE", options->image, "the firmware image")->required();
  show->callback([&run, options] {
    run.action = [options](Run& run) {
      if (options->with_password && !options->json) {
        Say(run, "--password goes with --json: the summary shows the password as asterisks");
        return exit_codes::kUsage;
      }
      return ShowImage(run, options->image, options->json ? ShowForm::kJson : ShowForm::kSummary,
                       options->with_password);
    };
  });
}

}  // namespace command
