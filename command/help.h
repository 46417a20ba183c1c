// --help and --version in GNU style, for parmpatch and each subcommand.
#pragma once

#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace command {

// "PROGRAM (parmpatch) 3.2.2", the copyright and the licence, without the
// last line end.
std::string VersionText(std::string_view program = "parmpatch");
// The option group of the options that the usage line shows among the
// arguments, as "-o OUTPUT": those that a run of the command needs.
inline constexpr std::string_view kInTheUsageLine = "in the usage line";
// Where to read more of the program, with its line end: its manual page, or
// on Windows the texts of the zip beside it.
std::string SeeMoreText(std::string_view program);
// The usage line, the details, the options, and for parmpatch itself the
// subcommands and the exit codes.
std::string HelpText(const CLI::App& app);

}  // namespace command
