#include "command/help.h"

#include "command/cli.h"
#include "platform/process/exit_codes.h"
#include "platform/process/process.h"
#include "profiles/firmware_profile.h"

namespace command {
namespace {

constexpr std::size_t kWidth = 79;
constexpr std::size_t kDescriptionColumn = 24;

// The text, its words filled into lines of at most kWidth columns, each
// line after the first indented as far as the first one starts.
void AppendFilled(std::string& into, std::string_view text, std::size_t column) {
  std::size_t at = column;
  bool first = true;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    // Doubled or trailing blanks give an empty word; skipping it reduces them to one blank or
    // none.
    if (word.empty()) continue;
    // The 1 is the blank before the word: at column 70 a word of 8 still fits (70 + 1 + 8 = 79),
    // one of 9 starts a new line. The first word on a line goes in whatever its length, so an
    // overlong word sticks out and is not cut.
    if (!first && at + 1 + word.size() > kWidth) {
      into += '\n';
      into.append(column, ' ');
      at = column;
      first = true;
    }
    if (!first) {
      into += ' ';
      ++at;
    }
    into += word;
    at += word.size();
    first = false;
  }
  into += '\n';
}

// "  -o, --output=FILE" or "      --password", then the description.
void AppendOption(std::string& into, const CLI::Option& option) {
  std::string names = "  ";
  bool has_short = !option.get_snames().empty();
  names += has_short ? "-" + option.get_snames().front() : "    ";
  for (const std::string& name : option.get_lnames()) {
    names += has_short ? ", --" : "--";
    names += name;
    has_short = true;
  }
  if (option.get_expected_max() != 0) {
    names += (option.get_lnames().empty() ? " " : "=") + option.get_type_name();
  }
  into += names;
  if (names.size() + 2 > kDescriptionColumn) {
    into += '\n';
    into.append(kDescriptionColumn, ' ');
  } else {
    into.append(kDescriptionColumn - names.size(), ' ');
  }
  AppendFilled(into, option.get_description(), kDescriptionColumn);
}

std::string CommandName(const CLI::App& app) {
  std::string name = app.get_name();
  // Goes up to the root and puts each parent's name in front, so "show" under "parmpatch" becomes
  // "parmpatch show".
  for (const CLI::App* parent = app.get_parent(); parent != nullptr;
       parent = parent->get_parent()) {
    name = parent->get_name() + " " + name;
  }
  return name;
}

}  // namespace

std::string VersionText(std::string_view program) {
  std::string text(program);
  text += " (parmpatch) ";
  text += profiles::kPackageVersion;
  text += '\n';
  text += profiles::kVersionNotice;
  text.pop_back();  // the caller ends the text
  return text;
}

std::string SeeMoreText(std::string_view program) {
  std::string name(program);
  return platform::kWindows ? "See README.txt and " + name + "-1.txt beside " + name + ".exe.\n"
                            : "See man " + name + ".\n";
}

std::string HelpText(const CLI::App& app) {
  bool top = app.get_parent() == nullptr;
  std::string text = "Usage: " + CommandName(app) + " [OPTION]...";
  if (top) text += " COMMAND [ARG]...";
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional() || option->get_group() != kInTheUsageLine) continue;
    text += option->get_snames().empty() ? " --" + option->get_lnames().front() + "="
                                         : " -" + option->get_snames().front() + " ";
    text += option->get_type_name();
  }
  for (const CLI::Option* option : app.get_options()) {
    if (!option->get_positional()) continue;
    // An optional positional is shown in brackets.
    bool optional = !option->get_required();
    text += std::string(" ") + (optional ? "[" : "") + option->get_name();
    if (option->get_items_expected_max() > 1) text += "...";
    if (optional) text += "]";
  }
  text += '\n';
  // A subcommand's description is the line of parmpatch --help; its own
  // help has the paragraph in its footer.
  AppendFilled(text, top ? app.get_description() : app.get_footer(), 0);
  if (top) {
    text += "\nCommands:\n";
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
      std::string name = "  " + sub->get_name();
      text += name;
      text.append(kDescriptionColumn - name.size(), ' ');
      AppendFilled(text, sub->get_description(), kDescriptionColumn);
    }
  }
  // The command's own options, then --help and --version.
  text += '\n';
  const CLI::Option* help = app.get_help_ptr();
  const CLI::Option* version = app.get_version_ptr();
  for (const CLI::Option* option : app.get_options()) {
    if (!option->get_positional() && option != help && option != version) {
      AppendOption(text, *option);
    }
  }
  if (help != nullptr) AppendOption(text, *help);
  if (version != nullptr) AppendOption(text, *version);
  if (top) {
    text +=
        platform::kWindows
            ? "\nNames of files are Windows names of any length, used as given: \\ or / between\n"
              "folders, letters in any case; - is standard input.\n"
            : "\nNames of files are used exactly as given; - is standard input.\n";
    text += "'parmpatch COMMAND --help' tells more of a command.\n\nExit status:\n";
    for (const platform::exit_codes::ExitCode& row : platform::exit_codes::kTable) {
      std::string code = "  " + std::string(row.code);
      text += code;
      text.append(9 - code.size(), ' ');
      AppendFilled(text, row.meaning, 9);
    }
  }
  text += '\n' + SeeMoreText("parmpatch");
  return text;
}

}  // namespace command
