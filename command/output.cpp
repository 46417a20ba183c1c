#include "command/output.h"

#include <cerrno>
#include <cstring>

#include "command/run.h"
#include "platform/files/files.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "platform/process/signals.h"
#include "platform/terminal/terminal.h"

namespace output {

Output::Output(int descriptor)
    : descriptor_(descriptor), to_terminal_(platform::io::IsTerminal(descriptor)) {}

void Output::Write(std::string_view bytes) {
  if (!to_terminal_) {
    Put(bytes);
    return;
  }
  for (char c : bytes) {
    char shown = platform::terminal::Glyph(static_cast<std::uint8_t>(c));
    if (shown != c) ++shown_as_question_marks_;
    Put(std::string_view(&shown, 1));
  }
}

void Output::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    if (pending_size_ == kGathered && Flush() == EPIPE) {
      // The reader has gone (| head): nothing more is read or written.
      command::End(platform::exit_codes::kSignalBase + platform::signals::kBrokenPipe);
    }
    std::string_view part = bytes.substr(0, kGathered - pending_size_);
    std::memcpy(pending_ + pending_size_, part.data(), part.size());
    pending_size_ += part.size();
    bytes.remove_prefix(part.size());
  }
}

int Output::Flush() {
  if (pending_size_ != 0 && error_ == 0) {
    error_ = platform::io::WriteAll(descriptor_, {pending_, pending_size_});
  }
  pending_size_ = 0;
  return error_;
}

}  // namespace output
