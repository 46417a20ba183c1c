// parmdump: reads a firmware image's settings back. It writes nothing but
// standard output and standard error, and never an image. Its command line
// is parmdump's own (DOS names, as the patchers take them); what it does is
// the parmpatch command's dump, diff, show and check.
#include <string>
#include <string_view>

#include "command/entry.h"
#include "command/help.h"
#include "command/inputs.h"
#include "command/operations.h"
#include "command/run.h"
#include "platform/files/files.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "profiles/releases.h"

namespace {

namespace files = platform::files;

constexpr int kExitUsage = platform::exit_codes::kUsage;

// Goes to standard error after a usage error, and to standard output ahead of kHelp for --help.
constexpr std::string_view kUsage =
    "usage: parmdump [--password] IMAGE\n"
    "       parmdump --diff OLD NEW\n"
    "       parmdump --summary IMAGE\n"
    "       parmdump --check [--release i|e] PATCHFILE\n";

constexpr std::string_view kHelp =
    "\n"
    "Reads the settings of a Korvix node firmware image (release 1.22i or 1.22e,\n"
    "told by its signon) and never writes an image.\n"
    "\n"
    "  parmdump IMAGE           the image's settings as a patch control file (CR LF\n"
    "                           line ends) that parmpatch-i or parmpatch-e applies;\n"
    "                           the password is left out\n"
    "  --password               writes the PWRD line too (the password in the clear)\n"
    "  --diff OLD NEW           one line per setting in which the two images differ;\n"
    "                           bytes outside the settings are not compared; exit 0\n"
    "                           when no setting differs, 1 when one does\n"
    "  --summary IMAGE          the settings summary of interactive mode, as text\n"
    "  --check PATCHFILE        the lines a patcher would refuse, pass over although\n"
    "                           they look like settings, or read twice, and a Ctrl-Z\n"
    "                           that hides lines after it; exit 0 when clean, 1 when\n"
    "                           something looks mistyped, 65 when a line is refused\n"
    "  --release i|e            the release --check reads for (default i)\n"
    "\n"
    "On a terminal every byte outside printable ASCII is shown as \"?\"; a dump\n"
    "into a file or a pipe is exact.\n"
    "\n"
    "Exit codes: 64 wrong usage, 65 no known signon (or two releases to --diff),\n"
    "66 a file cannot be opened or read, 74 standard output cannot be written.\n";

int Usage(const command::Run& run, std::string_view problem) {
  command::Say(run, problem);
  (void)platform::io::WriteAll(platform::io::kStandardError, kUsage);
  return kExitUsage;
}

// parmdump's command line onto the parmpatch command's operations.
int RunParmdump(command::Run& run, int argc, char** argv) {
  run.parmdump_rules = true;
  std::string_view arguments[8];
  int count = argc - 1;
  if (count > 8) return Usage(run, "too many arguments");
  for (int i = 0; i < count; ++i) arguments[i] = argv[i + 1];
  if (count == 0) return Usage(run, "no image given");
  std::string_view first = arguments[0];
  if (first == "--help" || first == "-h") {
    (void)platform::io::WriteAll(platform::io::kStandardOutput, kUsage);
    (void)platform::io::WriteAll(platform::io::kStandardOutput, kHelp);
    (void)platform::io::WriteAll(platform::io::kStandardOutput, command::SeeMoreText("parmdump"));
    return 0;
  }
  if (first == "--version") {
    (void)platform::io::WriteAll(platform::io::kStandardOutput,
                                 command::VersionText("parmdump") + "\n");
    return 0;
  }
  if (first == "--diff") {
    if (count != 3) return Usage(run, "--diff takes two images");
    return command::DiffImages(run, arguments[1], arguments[2], false);
  }
  if (first == "--summary") {
    if (count != 2) return Usage(run, "--summary takes one image");
    return command::ShowImage(run, arguments[1], command::ShowForm::kSummary, false);
  }
  if (first == "--check") {
    const profiles::FirmwareProfile* profile = &profiles::kRelease122i;  // unless told
    int at = 1;
    if (count == 4 && arguments[1] == "--release") {
      profile = command::ReleaseOfLetter(arguments[2]);
      if (profile == nullptr) return Usage(run, "--release takes i or e");
      at = 3;
    }
    if (count != at + 1) return Usage(run, "--check takes one patch control file");
    std::string name(arguments[at]);
    return command::CheckFiles(run, std::span<const std::string>(&name, 1), profile, false);
  }
  bool with_password = first == "--password";
  int at = with_password ? 1 : 0;
  if (count != at + 1) return Usage(run, "one image, please");
  if (arguments[at].starts_with("-") && arguments[at].size() > 1) {
    return Usage(run, "unknown option");
  }
  return command::DumpImage(run, arguments[at], with_password, {});
}

}  // namespace

int main(int argc, char** argv) {
  return command::ProgramMain(argc, argv, "parmdump", RunParmdump);
}
