#include "command/entry.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <span>

#include "command/cli.h"
#include "command/help.h"
#include "command/run.h"
#include "command/subcommands.h"
#include "platform/files/files.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "platform/process/process.h"
#include "platform/process/signals.h"
#include "platform/text/quoted_name.h"

namespace command {
namespace {

namespace exit_codes = platform::exit_codes;
namespace files = platform::files;

std::string QuotedArgument(std::string_view word) {
  return platform::NeedsQuoting(word) ? QuotedName(word) : "'" + std::string(word) + "'";
}

// A usage error's two lines, through the one path of every message.
std::string UsageError(const Run& run, std::string_view problem) {
  std::string program(run.program);
  std::string hint = "try '" + program + " --help' for more information";
  return MessageLine(run, {problem}) + MessageLine(run, {hint});
}

// The house help and version: --help for every command, --version too, each
// where the line may name it. The help flag is CLI11's own -h,--help (which
// a subcommand takes from its parent) in the house words: made once, not made
// and then replaced; dropped from the top where the line cannot name it, so
// that no subcommand takes it.
void GiveHelpAndVersion(CLI::App& app, const LineNeeds& needs) {
  if (!needs.MayName("-h,--help")) {
    app.set_help_flag();
  } else if (CLI::Option* help = app.get_help_ptr(); help != nullptr) {
    help->description("display this help and exit");
  }
  if (needs.MayName("--version")) {
    app.set_version_flag("--version", VersionText(), "output version information and exit");
  }
}

struct SubcommandMaker {
  std::string_view name;
  void (*add)(CLI::App& app, Run& run, const LineNeeds& needs);
};
// In the order in which `parmpatch --help` lists them.
constexpr SubcommandMaker kSubcommands[] = {
    {"apply", AddApplyCommand}, {"dump", AddDumpCommand},   {"diff", AddDiffCommand},
    {"show", AddShowCommand},   {"check", AddCheckCommand}, {"edit", AddEditCommand},
    {"map", AddMapCommand},
};

// The one subcommand that a command line needs, when it names it as its first
// word and names no other anywhere: its parser alone then answers the line as
// the whole one would (building them all is most of a short run's start). Any
// other line, help and errors included, meets them all.
const SubcommandMaker* OnlyNeeded(int argc, const char* const* argv) {
  if (argc < 2) return nullptr;
  const SubcommandMaker* named = nullptr;
  for (const SubcommandMaker& maker : kSubcommands) {
    if (argv[1] == maker.name) named = &maker;
  }
  if (named == nullptr) return nullptr;
  for (int i = 2; i < argc; ++i) {
    for (const SubcommandMaker& maker : kSubcommands) {
      if (argv[i] == maker.name && &maker != named) return nullptr;
    }
  }
  return named;
}

void AddSubcommands(CLI::App& app, Run& run, int argc, const char* const* argv, Building building,
                    const LineNeeds& needs) {
  const SubcommandMaker* only =
      building == Building::kWhatTheLineNeeds ? OnlyNeeded(argc, argv) : nullptr;
  for (const SubcommandMaker& maker : kSubcommands) {
    if (only == nullptr || only == &maker) maker.add(app, run, needs);
  }
}

bool AsksForHelp(const CLI::ParseError& error) {
  return dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr ||
         dynamic_cast<const CLI::CallForAllHelp*>(&error) != nullptr;
}

// The first word that looks like an option but names none, or empty: an
// unknown option is named before a missing argument ("IMAGE is required").
std::string UnknownOptionLeft(const CLI::App& app) {
  for (const std::string& word : app.remaining(true)) {
    if (word.size() > 1 && word[0] == '-') return word;
  }
  return {};
}

// Every argument of the command line that a message names is shown as
// QuotedName shows a name: CLI11's own texts name them as they are.
std::string QuotingArguments(std::string what, std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    std::string_view word(argument);
    if (word.empty() || !platform::NeedsQuoting(word)) continue;
    std::string quoted = QuotedName(word);
    for (std::size_t at = what.find(word); at != std::string::npos;
         at = what.find(word, at + quoted.size())) {
      what.replace(at, word.size(), quoted);
    }
  }
  // A byte that none of them explains is shown quoted all the same.
  if (platform::NeedsQuoting(what)) what = QuotedName(what);
  return what;
}

// What CLI11 says of a command line it refuses, as our line says it.
std::string Problem(const CLI::App& app, const CLI::ParseError& error) {
  std::string what = error.what();
  if (std::string unknown = UnknownOptionLeft(app); !unknown.empty()) {
    return "unknown option " + QuotedArgument(unknown);
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // "The following argument(s) was/were not expected: A B"
    std::vector<std::string> left = app.remaining(true);
    if (!left.empty()) return "unexpected argument " + QuotedArgument(left.front());
  }
  if (what == "A subcommand is required") {
    std::vector<std::string> left = app.remaining();
    if (left.empty()) return "no command given";
    return QuotedArgument(left.front()) + " is no parmpatch command";
  }
  if (what.size() > 1 && what[0] >= 'A' && what[0] <= 'Z' && what[1] >= 'a' && what[1] <= 'z') {
    what[0] = static_cast<char>(what[0] - 'A' + 'a');
  }
  return what;
}

// What a command line that CLI11 does not run asks for: --help, --version,
// or it is wrong.
ParsedLine ParseEnd(const Run& run, const CLI::App& app, const CLI::ParseError& error,
                    std::span<const char* const> arguments) {
  ParsedLine parsed;
  if (AsksForHelp(error)) {
    parsed.out = app.help();
  } else if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
    parsed.out = std::string(error.what()) + "\n";
  } else {
    parsed.err = UsageError(run, QuotingArguments(Problem(app, error), arguments));
    parsed.exit_code = exit_codes::kUsage;
  }
  return parsed;
}

// An option given with an empty value (--output=, or -o ""): CLI11 would
// take the next word as the value of --output=, and "" as a name.
std::string EmptyValue(const CLI::App& app, std::span<const char* const> arguments) {
  const CLI::App* current = &app;
  std::string value_of;  // the option whose value comes next
  for (std::string_view word : arguments) {
    if (word == "--") break;
    if (!value_of.empty() && word.empty()) return value_of + ": no value given";
    value_of.clear();
    if (!word.starts_with('-') || word.size() < 2) {
      for (const CLI::App* sub : current->get_subcommands([](const CLI::App*) { return true; })) {
        if (sub->get_name() == word) current = sub;
      }
      continue;
    }
    std::string name(word.substr(0, word.find('=')));
    const CLI::Option* option = current->get_option_no_throw(name);
    // A LINE (apply -e) may be empty: it is a blank line of a patch control
    // file.
    if (option == nullptr || option->get_type_size() == 0 || option->get_type_name() == "LINE") {
      continue;
    }
    if (name.size() == word.size()) {
      value_of = name;
    } else if (name.size() + 1 == word.size()) {
      return name + ": no value given";
    }
  }
  return {};
}

// --version alone, answered without a parser: building one was most of its
// run.
bool IsVersionAlone(int argc, const char* const* argv) {
  return argc == 2 && argv[1] == std::string_view("--version");
}

int RunCommand(Run& run, int argc, char** argv) {
  ParsedLine parsed = ReadCommandLine(run, argc, argv);
  if (parsed.run) return run.action(run);
  if (!parsed.err.empty()) (void)platform::io::WriteAll(platform::io::kStandardError, parsed.err);
  return Finish(run, platform::io::WriteAll(platform::io::kStandardOutput, parsed.out),
                parsed.exit_code);
}

}  // namespace

ParsedLine ReadCommandLine(Run& run, int argc, const char* const* argv, Building building) {
  if (building == Building::kWhatTheLineNeeds && IsVersionAlone(argc, argv)) {
    ParsedLine parsed;
    parsed.out = VersionText() + "\n";
    return parsed;
  }
  CLI::App app(
      "Applies patch control files to Korvix node firmware images (releases 1.22i and 1.22e, "
      "told by their signon), and reads, checks and compares their settings.",
      std::string(run.program));
  app.formatter_fn(
      [](const CLI::App* shown, std::string, CLI::AppFormatMode) { return HelpText(*shown); });
  std::span<const char* const> arguments(argv + 1, argc > 0 ? argc - 1 : 0);
  LineNeeds needs(arguments, building == Building::kEverySubcommand);
  GiveHelpAndVersion(app, needs);
  app.require_subcommand(1);
  AddSubcommands(app, run, argc, argv, building, needs);
  if (std::string empty = EmptyValue(app, arguments); !empty.empty()) {
    ParsedLine parsed;
    parsed.err = UsageError(run, empty);
    parsed.exit_code = exit_codes::kUsage;
    return parsed;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // The help lists every option: it is given by the whole parser.
    if (AsksForHelp(error) && building != Building::kEverySubcommand) {
      return ReadCommandLine(run, argc, argv, Building::kEverySubcommand);
    }
    return ParseEnd(run, app, error, arguments);
  }
  ParsedLine parsed;
  parsed.run = true;
  return parsed;
}

LineNeeds::LineNeeds(std::span<const char* const> arguments, bool every_option)
    : every_option_(every_option) {
  for (std::string_view word : arguments) {
    if (word == "--") break;
    if (word.size() < 2 || word[0] != '-') continue;
    if (word[1] != '-') {
      for (char letter : word.substr(1)) {
        auto bit = static_cast<unsigned char>(letter);
        short_letters_[bit / 64] |= std::uint64_t{1} << (bit % 64);
      }
    } else if (long_count_ < long_words_.size()) {
      long_words_[long_count_++] = word;
    } else {
      every_option_ = true;
    }
  }
}

bool LineNeeds::MayName(std::string_view names) const {
  if (every_option_) return true;
  for (std::string_view rest = names; !rest.empty();) {
    std::string_view name = rest.substr(0, rest.find(','));
    rest.remove_prefix(name.size() < rest.size() ? name.size() + 1 : rest.size());
    if (name.size() == 2 && name[0] == '-' && name[1] != '-') {
      auto bit = static_cast<unsigned char>(name[1]);
      if ((short_letters_[bit / 64] >> (bit % 64) & 1) != 0) return true;
    } else if (name.starts_with("--")) {
      for (std::size_t i = 0; i < long_count_; ++i) {
        if (long_words_[i].starts_with(name)) return true;
      }
    }
  }
  return false;
}

CLI::App* AddSubcommand(CLI::App& app, const LineNeeds& needs, const std::string& name,
                        const std::string& summary, const std::string& details) {
  CLI::App* sub = app.add_subcommand(name, summary);
  sub->footer(details);
  GiveHelpAndVersion(*sub, needs);
  return sub;
}

void AddBankOption(CLI::App& command, const LineNeeds& needs, int& bank) {
  if (!needs.MayName("--bank")) return;
  command
      .add_option("--bank", bank,
                  "of a 65536-byte file (a 27C512 of two images): bank 0 (0000-7FFF) or 1 "
                  "(8000-FFFF)")
      ->check(CLI::Range(0, 1).description(""))
      ->type_name("0|1");
}

void AddReleaseOption(CLI::App& command, const LineNeeds& needs, std::string& release,
                      const std::string& description) {
  if (!needs.MayName("--release")) return;
  command.add_option("--release", release, description)
      ->check(CLI::IsMember({"i", "e"}).description(""))
      ->type_name("i|e");
}

int ProgramMain(int argc, char** argv) {
  return ProgramMain(argc, argv, "parmpatch", RunCommand, IsVersionAlone);
}

int ProgramMain(int argc, char** argv, std::string_view program, CommandLine command_line,
                TextOnlyLine text_only) {
  // With --password the node's password passes through memory: no core file
  // may hold it, and no other process of the user may read it.
  platform::MakeUndumpable();
  platform::TakeSystemArguments(argc, argv);
  platform::OpenClosedStandardDescriptors();
  if (text_only != nullptr && text_only(argc, argv)) {
    platform::signals::InstallForAText();
  } else {
    platform::signals::Install();
  }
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
