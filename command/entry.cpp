#include "command/entry.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <memory>

#include "command/help.h"
#include "command/run.h"
#include "command/subcommands.h"
#include "platform/files/files.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "platform/process/process.h"
#include "platform/process/signals.h"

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
  AddEditCommand(app, run);
}

// What CLI11 says of a command line it refuses, as our line says it.
std::string Problem(const CLI::App& app, const CLI::ParseError& error) {
  std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // "The following argument(s) was/were not expected: A B"
    std::size_t colon = what.find(": ");
    std::string arguments = colon == std::string::npos ? what : what.substr(colon + 2);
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
  if (what.size() > 1 && what[0] >= 'A' && what[0] <= 'Z' && what[1] >= 'a' && what[1] <= 'z') {
    what[0] = static_cast<char>(what[0] - 'A' + 'a');
  }
  return what;
}

// What a command line that CLI11 does not run asks for: --help, --version,
// or it is wrong.
ParsedLine ParseEnd(const Run& run, const CLI::App& app, const CLI::ParseError& error) {
  ParsedLine parsed;
  if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr ||
      dynamic_cast<const CLI::CallForAllHelp*>(&error) != nullptr) {
    parsed.out = app.help();
  } else if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
    parsed.out = std::string(error.what()) + "\n";
  } else {
    std::string program(run.program);
    parsed.err = program + ": " + Problem(app, error) + "\n" + program + ": try '" + program +
                 " --help' for more information\n";
    parsed.exit_code = exit_codes::kUsage;
  }
  return parsed;
}

int RunCommand(Run& run, int argc, char** argv) {
  ParsedLine parsed = ReadCommandLine(run, argc, argv);
  if (parsed.run) return run.action(run);
  if (!parsed.err.empty()) (void)platform::io::WriteAll(platform::io::kStandardError, parsed.err);
  return Finish(run, platform::io::WriteAll(platform::io::kStandardOutput, parsed.out),
                parsed.exit_code);
}

}  // namespace

ParsedLine ReadCommandLine(Run& run, int argc, const char* const* argv) {
  CLI::App app(
      "Applies patch control files to Korvix node firmware images (releases 1.22i and 1.22e, "
      "told by their signon), and reads, checks and compares their settings.",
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
  ParsedLine parsed;
  parsed.run = true;
  return parsed;
}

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
  // With --password the node's password passes through memory: no core file
  // may hold it, and no other process of the user may read it.
  platform::MakeUndumpable();
  platform::TakeSystemArguments(argc, argv);
  platform::OpenClosedStandardDescriptors();
  platform::signals::Install();
  Run run;
  run.program = program;
  int exit_code = 0;
  try {
    exit_code = command_line(run, argc, argv);
    ActOnSignals();  // a signal that came at the very end is still answered
  } catch (const RunEnd& end) {
    exit_code = end.exit_code;
  }
  // Whatever ended the run: the renames of the finished outputs are made
  // durable (an unfinished one goes with the run, never reaching its name).
  files::Release(run.input);
  if (int error = files::SyncDirectories(); error != 0 && exit_code == exit_codes::kSuccess) {
    Say(run, "cannot sync the directory of the output: ", platform::files::ErrorText(error));
    exit_code = exit_codes::kIoError;
  }
  return exit_code;
}

}  // namespace command
