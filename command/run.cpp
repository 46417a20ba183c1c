#include "command/run.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/files/files.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "platform/process/signals.h"
#include "platform/terminal/terminal.h"
#include "platform/text/quoted_name.h"

namespace command {

namespace {

// std::string with the Append operations of a FixedText.
struct AppendableString {
  std::string& text;
  void Append(char c) { text += c; }
  void Append(std::string_view part) { text += part; }
};

}  // namespace

std::string QuotedName(std::string_view name) {
  std::string shown;
  AppendableString into{shown};
  platform::AppendQuotedName(into, name);
  return shown;
}

std::string MessageLine(const Run& run, std::initializer_list<std::string_view> parts) {
  std::string line(run.program);
  line += ": ";
  for (std::string_view part : parts) line += part;
  // On a terminal as printable ASCII besides: not even a UTF-8 character
  // that the terminal would draw in a way of its own.
  if (platform::io::IsTerminal(platform::io::kStandardError)) {
    for (char& c : line) c = platform::terminal::Glyph(static_cast<std::uint8_t>(c));
  }
  line += '\n';
  return line;
}

void SayParts(const Run& run, std::initializer_list<std::string_view> parts) {
  (void)platform::io::WriteAll(platform::io::kStandardError, MessageLine(run, parts));
}

void End(int exit_code) {
  throw RunEnd{exit_code};
}

void ActOnSignals() {
  namespace signals = platform::signals;
  int signal_number = signals::Pending();
  // With no signal noted the caller goes on and reports EINTR like other errors.
  if (signal_number == 0) return;
  signals::Clear();
  signals::MarkEnding();
  // SIGINT, number 2, gives 130.
  End(platform::exit_codes::kSignalBase + signal_number);
}

void SayRefused(const Run& run, std::string_view name, int error, FileStep step) {
  if (error == EINTR) ActOnSignals();
  // A save that failed may have had to leave its temporary file: it is named.
  std::string left;
  if (std::string_view temporary = platform::files::LeftTemporary(run.output); !temporary.empty()) {
    left = "; the temporary file " + QuotedName(temporary) + " is left";
  }
  if (run.parmdump_rules) {
    Say(run, step == FileStep::kOpen ? "cannot open " : "cannot read ", name, ": ",
        platform::files::ErrorText(error), left);
  } else {
    Say(run, name, ": ", platform::files::ErrorText(error), left);
  }
}

// A noted signal ends the run inside SayRefused, with its own code and not exit_code.
void RefuseFile(const Run& run, std::string_view name, int error, int exit_code, FileStep step) {
  SayRefused(run, name, error, step);
  End(exit_code);
}

int Finish(const Run& run, int flush_error, int exit_code) {
  // A good flush leaves the subcommand's result alone, such as the 1 of a diff; a failed one
  // replaces it.
  if (flush_error == 0) return exit_code;
  if (flush_error == EINTR) ActOnSignals();
  if (flush_error == EPIPE)
    return platform::exit_codes::kSignalBase + platform::signals::kBrokenPipe;
  Say(run, run.parmdump_rules ? "cannot write standard output: " : "standard output: ",
      platform::files::ErrorText(flush_error));
  return platform::exit_codes::kIoError;
}

}  // namespace command
