// --help and --version in GNU style, for parmpatch and each subcommand.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace command {

// "parmpatch (parmpatch) 3.2.1", the copyright and the licence.
std::string VersionText();
// The usage line, the details, the options, and for parmpatch itself the
// subcommands and the exit codes.
std::string HelpText(const CLI::App& app);

}  // namespace command
