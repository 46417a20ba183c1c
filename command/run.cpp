#include "command/run.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/files/files.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "platform/process/signals.h"
#include "platform/terminal/terminal.h"

namespace command {

void SayParts(const Run& run, std::initializer_list<std::string_view> parts) {
  platform::FixedText<8192> line(run.program);
  line.Append(": ");
  for (std::string_view part : parts) line.Append(part);
  // On a terminal as printable ASCII: a file name may hold any byte.
  if (platform::terminal::IsTerminal(platform::io::kStandardError)) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      line[i] = platform::terminal::Glyph(static_cast<std::uint8_t>(line[i]));
    }
  }
  line.Append('\n');
  (void)platform::io::WriteAll(platform::io::kStandardError, line.view());
}

void End(int exit_code) {
  throw RunEnd{exit_code};
}

void ActOnSignals() {
  namespace signals = platform::signals;
  int signal_number = signals::Pending();
  if (signal_number == 0) return;
  signals::Clear();
  signals::MarkEnding();
  End(platform::exit_codes::kSignalBase + signal_number);
}

void SayRefused(const Run& run, std::string_view name, int error, FileStep step) {
  if (error == EINTR) ActOnSignals();
  if (run.parmdump_rules) {
    Say(run, step == FileStep::kOpen ? "cannot open " : "cannot read ", name, ": ",
        platform::files::ErrorText(error));
  } else {
    Say(run, name, ": ", platform::files::ErrorText(error));
  }
}

void RefuseFile(const Run& run, std::string_view name, int error, int exit_code, FileStep step) {
  SayRefused(run, name, error, step);
  End(exit_code);
}

int Finish(const Run& run, int flush_error, int exit_code) {
  if (flush_error == 0) return exit_code;
  if (flush_error == EINTR) ActOnSignals();
  if (flush_error == EPIPE)
    return platform::exit_codes::kSignalBase + platform::signals::kBrokenPipe;
  Say(run, run.parmdump_rules ? "cannot write standard output: " : "standard output: ",
      platform::files::ErrorText(flush_error));
  return platform::exit_codes::kIoError;
}

}  // namespace command
