// The state of one run of the parmpatch command, owned by the program entry
// and passed down by reference. Every end of the run, a normal one included,
// unwinds to the entry (RunEnd), which closes what is open,
// removes an unfinished output and syncs the directories of the finished
// ones.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/text/fixed_text.h"

namespace command {

struct Run {
  // The program's name, which every error line begins with.
  std::string_view program = "parmpatch";
  // The one input file open at a time (an image, a patch control file).
  platform::files::InputFile input;
  // An output being saved (-o FILE).
  platform::files::OutputFile output;
  // What the chosen subcommand does once the command line is read; its
  // result is the exit code.
  std::function<int(Run&)> action;
  // parmdump's rules, for its own command line: DOS names (no "-" for
  // standard input), and "cannot open NAME: reason" for a refused file.
  bool parmdump_rules = false;
};

// The step at which a file was refused, for parmdump's messages.
enum class FileStep : unsigned char { kOpen, kRead };

// A name as every message shows it: as it is, or quoted as $'...' when it
// holds a control character or a byte that is not UTF-8
// (platform/text/quoted_name.h).
std::string QuotedName(std::string_view name);

// One line on standard error: "parmpatch: " and the parts, names among them
// as QuotedName gives them. On a terminal every byte outside printable ASCII
// is shown as "?" besides.
std::string MessageLine(const Run& run, std::initializer_list<std::string_view> parts);
void SayParts(const Run& run, std::initializer_list<std::string_view> parts);
template <typename... Parts>
void Say(const Run& run, const Parts&... parts) {
  SayParts(run, {std::string_view(parts)...});
}

// The end of a run before its subcommand returns, thrown to the program
// entry by End.
struct RunEnd {
  int exit_code;
};

// Ends the run with the exit code: unwinds to the program entry.
[[noreturn]] void End(int exit_code);

// Ends the run as a noted signal does (128 + the signal), if one is noted.
// Called after a platform operation returned EINTR.
void ActOnSignals();

// "parmpatch: NAME: reason" for a file that cannot be opened, read or
// written (NAME as the caller shows it: ShownName or QuotedName), the reason being the system's or
// the file layer's own (a signal that interrupted the operation ends the run as the signal does).
void SayRefused(const Run& run, std::string_view name, int error, FileStep step);
// The same, and the run ends with exit_code.
[[noreturn]] void RefuseFile(const Run& run, std::string_view name, int error, int exit_code,
                             FileStep step = FileStep::kOpen);

// The exit code of a subcommand whose standard output has been flushed with
// flush_error: exit_code, or 74 after saying why standard output could not
// be written (a reader that went away, as `| head` does: 128 + SIGPIPE,
// quietly, as if the signal had ended the program).
int Finish(const Run& run, int flush_error, int exit_code);

}  // namespace command
