#include "driver/entry.h"

#include <cstdio>
#include <span>

#include "driver/halt.h"
#include "driver/program.h"
#include "platform/process/process.h"
#include "platform/process/signals.h"
#include "platform/terminal/terminal.h"

namespace driver {
namespace {

void PrintUsage(std::string_view program_name) {
  std::fprintf(stderr, "%.*s%.*s%.*s\n%.*s\n", static_cast<int>(kUsageStart.size()),
               kUsageStart.data(), static_cast<int>(program_name.size()), program_name.data(),
               static_cast<int>(kUsageArguments.size()), kUsageArguments.data(),
               static_cast<int>(kSeeTheManual.size()), kSeeTheManual.data());
}

}  // namespace

int ProgramMain(int argc, char** argv, const profiles::FirmwareProfile& profile) {
  // The node's password passes through memory: no core file may hold it.
  platform::MakeUndumpable();
  platform::Arguments arguments(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  const int name_length = static_cast<int>(profile.program_name.size());
  const char* name = profile.program_name.data();
  platform::OpenClosedStandardDescriptors();
  platform::signals::Install();
  RunOptions options;
  if (arguments.size() < 2) {
    int columns = 0;
    int lines = 0;
    switch (platform::terminal::EnterScreenMode(columns, lines)) {
      case platform::terminal::ScreenModeRefusal::kNone:
        break;
      case platform::terminal::ScreenModeRefusal::kNoTerminal:
        std::fprintf(stderr,
                     "%.*s: interactive mode needs a terminal on standard input; without one, run "
                     "it in automatic mode: %.*s PATCHFILE OUTPUT [PATCHFILE OUTPUT ...]\n",
                     name_length, name, name_length, name);
        PrintUsage(profile.program_name);
        return kExitUsage;
      case platform::terminal::ScreenModeRefusal::kTooSmall:
        std::fprintf(stderr,
                     "%.*s: interactive mode needs a terminal of at least 80 columns and 25 lines; "
                     "this one has %d columns and %d lines\n",
                     name_length, name, columns, lines);
        PrintUsage(profile.program_name);
        return kExitUsage;
    }
    options.screen = platform::console::Output::kTerminalScreen;
  } else if (platform::terminal::Open()) {
    options.screen = platform::console::Output::kTerminalStream;
  } else {
    options.screen = platform::console::Output::kPlainText;
  }
  int exit_code = RunProgram(profile, arguments, options).exit_code;
  platform::terminal::Close();
  return exit_code;
}

}  // namespace driver
