// The subcommands of parmpatch, one file each.
//
// How a subcommand is added (say `frob`, in command/frob_command.cpp):
//  1. Write `void AddFrobCommand(CLI::App& app, Run& run, const LineNeeds&
//     needs)` (CLI11 comes from command/cli.h, never from <CLI/CLI.hpp>
//     itself). It makes the subcommand with AddSubcommand (which gives it
//     --help and --version in the house style), adds its positionals and,
//     each when needs.MayName its names, its options (each with a
//     type_name for the help, and a description), keeping their values in
//     a struct of its own held by a std::shared_ptr, and ends with
//         frob->callback([&run, options] {
//           run.action = [options](Run& run) { return Frob(run, *options); };
//         });
//     Frob (command/frob.cpp, declared with its options' struct in
//     command/frob.h, so that the file of the options holds nothing else)
//     does the work and returns the exit code (platform/process/exit_codes.h),
//     or ends the run with End or RefuseFile; errors go to standard error
//     with Say, as "parmpatch: FILE: reason".
//  2. Declare AddFrobCommand below and call it in AddSubcommands
//     (command/entry.cpp), in the order `parmpatch --help` lists them.
//  3. Add the files to parmpatch_command in CMakeLists.txt (frob_command.cpp
//     also to the unity group of the option readers), the subcommand's
//     words to the bash completion (command/parmpatch.bash), a section to
//     man/parmpatch.1.scd and a row to the README.
// Names of files are Linux names, used exactly as given; "-" is standard
// input (OpenInput, command/inputs.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "command/run.h"

namespace CLI {
class App;
}

namespace command {

// Which options a command line may name. A run builds only those (building
// an option is most of a short run's start): an option that no word of the
// line names answers nothing, and a line that asks for the help, which lists
// them all, is read again with every option built.
class LineNeeds {
 public:
  // The words are looked at once, here: a line of a thousand file names
  // asks as little of each option as a short one.
  LineNeeds(std::span<const char* const> arguments, bool every_option);
  // Whether a word before "--" may name one of the names, given as CLI11
  // takes them ("-v,--verbose"): a long name as the start of a word
  // ("--bank", "--bank=1"), a short one as a letter of a word of short
  // options ("-v", "-vo", "-oOUT").
  bool MayName(std::string_view names) const;

 private:
  bool every_option_;
  // The bytes of the words of short options, as bits.
  std::array<std::uint64_t, 4> short_letters_{};
  // The words of long options; more than these may name every option.
  std::array<std::string_view, 16> long_words_;
  std::size_t long_count_ = 0;
};

// A subcommand of app with the house --help and --version; summary is the
// one line that `parmpatch --help` shows for it, details the paragraph that
// its own --help shows after the usage line.
CLI::App* AddSubcommand(CLI::App& app, const LineNeeds& needs, const std::string& name,
                        const std::string& summary, const std::string& details);

// --bank 0|1: which image of a file of two (a 27C512) the subcommand takes.
void AddBankOption(CLI::App& command, const LineNeeds& needs, int& bank);
// --release i|e: the release by its letter (ReleaseOfLetter, command/inputs.h).
void AddReleaseOption(CLI::App& command, const LineNeeds& needs, std::string& release,
                      const std::string& description);

void AddDumpCommand(CLI::App& app, Run& run, const LineNeeds& needs);
void AddApplyCommand(CLI::App& app, Run& run, const LineNeeds& needs);
void AddDiffCommand(CLI::App& app, Run& run, const LineNeeds& needs);
void AddShowCommand(CLI::App& app, Run& run, const LineNeeds& needs);
void AddCheckCommand(CLI::App& app, Run& run, const LineNeeds& needs);
void AddMapCommand(CLI::App& app, Run& run, const LineNeeds& needs);
void AddEditCommand(CLI::App& app, Run& run, const LineNeeds& needs);

}  // namespace command
