#include "driver/entry.h"

#include <span>

#include "driver/halt.h"
#include "driver/program.h"
#include "platform/files/files.h"
#include "platform/io/io.h"
#include "platform/process/process.h"
#include "platform/process/signals.h"
#include "platform/terminal/terminal.h"
#include "platform/text/fixed_text.h"

namespace driver {
namespace {

// The refusal of interactive mode, then the usage, on standard error. It is
// written as the run's own lines are, byte for byte the same on every system
// (no C library text mode adding carriage returns).
void RefuseInteractiveMode(std::string_view reason, std::string_view program_name) {
  platform::FixedText<512> text;
  text.Append(program_name);
  text.Append(": ");
  text.Append(reason);
  text.Append('\n');
  text.Append(kUsageStart);
  text.Append(program_name);
  text.Append(kUsageArguments);
  text.Append('\n');
  text.Append(kSeeTheManual);
  text.Append(program_name);
  text.Append('\n');
  (void)platform::io::WriteAll(platform::io::kStandardError, text.view());
}

// --help or --version as the only argument: what the program is, on
// standard output, in a terminal too. Every other argument keeps its
// meaning (a patch control file of that name, or interactive mode).
bool AnswerAbout(std::string_view argument, const profiles::FirmwareProfile& profile) {
  std::string_view name = profile.program_name;
  platform::FixedText<2048> text;
  if (argument == "--version") {
    text.Append(name);
    text.Append(" (parmpatch) ");
    text.Append(profiles::kPackageVersion);
    text.Append('\n');
    text.Append(profiles::kVersionNotice);
  } else if (argument == "--help") {
    text.Append(kUsageStart);
    text.Append(name);
    text.Append(kUsageArguments);
    text.Append("\nPuts the settings of patch control files into the firmware image\n");
    text.Append(profile.default_image_name);
    text.Append(" (release ");
    text.Append(profile.release);
    text.Append(
        ") of the current directory and saves each\n"
        "result under its own name.\n"
        "\n"
        "With pairs of PATCHFILE and OUTPUT (automatic mode) the pairs are applied in\n"
        "order to the same image and each result is saved as OUTPUT (.bin appended\n"
        "when the name has no dot). With no argument, in a terminal of at least 80\n"
        "columns and 25 lines (interactive mode), it asks for the names. Names are DOS\n"
        "names: any letter case, at most 13 characters.\n"
        "\n"
        "      --help     display this help and exit\n"
        "      --version  output version information and exit\n"
        "\n"
        "parmpatch apply takes Linux names of any length.\n");
    text.Append(kSeeTheManual);
    text.Append(name);
    text.Append('\n');
  } else {
    return false;
  }
  (void)platform::io::WriteAll(platform::io::kStandardOutput, text.view());
  return true;
}

}  // namespace

int ProgramMain(int argc, char** argv, const profiles::FirmwareProfile& profile) {
  // The node's password passes through memory: no core file may hold it.
  platform::MakeUndumpable();
  platform::TakeSystemArguments(argc, argv);
  // Leaves out the program name: argc 3 gives two arguments. The test for argc 0 matters because
  // -1 converted to std::size_t would become a huge count.
  platform::Arguments arguments(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  if (arguments.size() == 1 && AnswerAbout(arguments[0], profile)) return 0;
  platform::OpenClosedStandardDescriptors();
  platform::signals::Install();
  RunOptions options;
  // StartMode makes the same test to choose the mode, so the two must change together. A single
  // argument lands here too, and the interactive run does not read it.
  if (arguments.size() < 2) {
    int columns = 0;
    int lines = 0;
    switch (platform::terminal::EnterScreenMode(columns, lines)) {
      case platform::terminal::ScreenModeRefusal::kNone:
        break;
      case platform::terminal::ScreenModeRefusal::kNoTerminal: {
        platform::FixedText<256> reason;
        reason.Append(
            "interactive mode needs a terminal on standard input; without one, run it in "
            "automatic mode: ");
        reason.Append(profile.program_name);
        reason.Append(" PATCHFILE OUTPUT [PATCHFILE OUTPUT ...]");
        RefuseInteractiveMode(reason.view(), profile.program_name);
        return kExitUsage;
      }
      case platform::terminal::ScreenModeRefusal::kTooSmall: {
        platform::FixedText<256> reason;
        reason.Append("interactive mode needs a terminal of at least 80 columns and 25 lines; ");
        reason.Append("this one has ");
        // The size that EnterScreenMode reported, so a window of 72 by 20 reads "this one has 72
        // columns and 20 lines".
        reason.AppendDecimal(static_cast<unsigned>(columns));
        reason.Append(" columns and ");
        reason.AppendDecimal(static_cast<unsigned>(lines));
        reason.Append(" lines");
        RefuseInteractiveMode(reason.view(), profile.program_name);
        return kExitUsage;
      }
    }
    options.screen = platform::console::Output::kTerminalScreen;
  } else if (platform::terminal::Open()) {
    options.screen = platform::console::Output::kTerminalStream;
  } else {
    // Plain text goes to standard error by default (plain_text_fd), which leaves standard output
    // to the "Runtime error " line.
    options.screen = platform::console::Output::kPlainText;
  }
  // RunProgram catches the ProgramEnd that errors, signals and an empty answer throw, so control
  // comes back here and the terminal is closed after those ends as well.
  int exit_code = RunProgram(profile, arguments, options).exit_code;
  platform::terminal::Close();
  return exit_code;
}

}  // namespace driver
