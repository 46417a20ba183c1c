#include "command/entry.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <memory>

#include "command/help.h"
#include "command/run.h"
#include "command/subcommands.h"
#include "platform/exit_codes.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace command {
namespace {

namespace exit_codes = platform::exit_codes;
namespace files = platform::files;

// The house help and version: --help for every command, --version too.
void GiveHelpAndVersion(CLI::App& app) {
  app.set_help_flag("-h,--help", "display this help and exit");
  app.set_version_flag("--version", VersionText(), "output version information and exit");
}

void AddSubcommands(CLI::App& app, Run& run) {
  AddApplyCommand(app, run);
  AddDumpCommand(app, run);
  AddDiffCommand(app, run);
  AddShowCommand(app, run);
  AddCheckCommand(app, run);
}

// A text on standard output (--help, --version): exit code 0, or 74 when it
// cannot be written.
int WriteOut(const Run& run, std::string_view text) {
  return Finish(run, files::WriteAll(STDOUT_FILENO, text), exit_codes::kSuccess);
}

// What CLI11 says of a command line it refuses, as our line says it.
std::string Problem(const CLI::App& app, const CLI::ParseError& error) {
  std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // "The following argument(s) was/were not expected: A B"
    std::string arguments = what.substr(what.find(": ") + 2);
    std::string first = arguments.substr(0, arguments.find(' '));
    if (first.size() > 1 && first[0] == '-') return "unknown option '" + first + "'";
    return "unexpected argument '" + first + "'";
  }
  if (what == "A subcommand is required") {
    std::vector<std::string> left = app.remaining();
    if (left.empty()) return "no command given";
    if (left.front().size() > 1 && left.front()[0] == '-') {
      return "unknown option '" + left.front() + "'";
    }
    return "'" + left.front() + "' is no parmpatch command";
  }
  if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z' && what.size() > 1 && what[1] >= 'a' &&
      what[1] <= 'z') {
    what[0] = static_cast<char>(what[0] - 'A' + 'a');
  }
  return what;
}

// The end of a command line that CLI11 did not run: --help, --version, or
// wrong usage.
int ParseEnd(const Run& run, const CLI::App& app, const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr ||
      dynamic_cast<const CLI::CallForAllHelp*>(&error) != nullptr) {
    return WriteOut(run, app.help());
  }
  if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
    return WriteOut(run, std::string(error.what()) + "\n");
  }
  Say(run, Problem(app, error));
  Say(run, "try '", run.program, " --help' for more information");
  return exit_codes::kUsage;
}

int RunCommand(Run& run, int argc, char** argv) {
  CLI::App app(
      "Reads, checks and compares the settings of Korvix node firmware images (releases 1.22i "
      "and 1.22e, told by their signon) and of patch control files.",
      std::string(run.program));
  app.formatter_fn(
      [](const CLI::App* shown, std::string, CLI::AppFormatMode) { return HelpText(*shown); });
  GiveHelpAndVersion(app);
  app.require_subcommand(1);
  AddSubcommands(app, run);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return ParseEnd(run, app, error);
  }
  return run.action(run);
}

}  // namespace

CLI::App* AddSubcommand(CLI::App& app, const std::string& name, const std::string& summary,
                        const std::string& details) {
  CLI::App* sub = app.add_subcommand(name, summary);
  sub->footer(details);
  GiveHelpAndVersion(*sub);
  return sub;
}

int ProgramMain(int argc, char** argv) {
  return ProgramMain(argc, argv, "parmpatch", RunCommand);
}

int ProgramMain(int argc, char** argv, std::string_view program, CommandLine command_line) {
  platform::PrepareProcess();
  platform::signals::Install();
  Run run;
  run.program = program;
  int exit_code = 0;
  try {
    exit_code = command_line(run, argc, argv);
    ActOnSignals();  // a signal that came at the very end is still answered
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  // Whatever ended the run: an unfinished output never reaches its name and
  // the renames of the finished ones are made durable.
  files::Abandon(run.output);
  files::Release(run.input);
  if (int error = files::SyncDirectories(); error != 0 && exit_code == exit_codes::kSuccess) {
    Say(run, "cannot sync the directory of the output: ", std::strerror(error));
    exit_code = exit_codes::kIoError;
  }
  return exit_code;
}

}  // namespace command
