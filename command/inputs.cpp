#include "command/inputs.h"

#include "platform/process/exit_codes.h"
#include "profiles/releases.h"

namespace command {

namespace files = platform::files;
namespace exit_codes = platform::exit_codes;

int OpenInput(const Run& run, std::string_view name, files::InputFile& file) {
  if (run.parmdump_rules) return files::OpenRead(name, file, files::NameRules::kDos);
  if (name == kStandardInputName) return files::OpenStandardInput(file);
  return files::OpenRead(name, file, files::NameRules::kLinux);
}

std::string ShownName(const Run& run, std::string_view name) {
  return name == kStandardInputName && !run.parmdump_rules ? "standard input" : QuotedName(name);
}

void LoadImage(Run& run, std::string_view name, LoadedImage& loaded) {
  if (int error = OpenInput(run, name, run.input); error != 0) {
    RefuseFile(run, ShownName(run, name), error, exit_codes::kNoInput);
  }
  loaded.identity = files::IdentityOf(run.input);
  if (image::IoResult failed = image::ReadImage(run.input, loaded.image)) {
    files::Release(run.input);
    RefuseFile(run, ShownName(run, name), failed->error, exit_codes::kNoInput, FileStep::kRead);
  }
  files::Release(run.input);
  for (const profiles::FirmwareProfile* profile : profiles::kReleases) {
    if (!image::HasSignon(loaded.image, profile->signon)) continue;
    if (loaded.profile != nullptr) {
      Say(run, ShownName(run, name),
          ": holds the signons of both releases; which one it is cannot be told");
      End(exit_codes::kDataError);
    }
    loaded.profile = profile;
  }
  if (loaded.profile == nullptr) {
    Say(run, ShownName(run, name),
        ": no signon of a known release (1.22i, 1.22e) between offsets 19001 and 25000");
    End(exit_codes::kDataError);
  }
}

void RefuseAnInputAsOutput(Run& run, std::string_view output, std::span<const NamedInput> inputs) {
  files::FileIdentity written = files::IdentityOf(run.output);
  for (const NamedInput& input : inputs) {
    if (!files::SameFile(written, input.identity)) continue;
    files::Abandon(run.output);
    Say(run, QuotedName(output), ": is the input ", input.shown,
        " of this run, which the output would replace; nothing is written");
    End(exit_codes::kUsage);
  }
}

}  // namespace command
