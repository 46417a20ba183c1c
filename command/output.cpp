#include "command/output.h"

#include "platform/files.h"

namespace dump {

void Output::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (pending_.full()) Flush();
    std::size_t room = pending_.kCapacity - pending_.size();
    std::string_view part = bytes.substr(0, room);
    pending_.Append(part);
    bytes.remove_prefix(part.size());
  }
}

int Output::Flush() {
  if (!pending_.empty() && error_ == 0) {
    error_ = platform::files::WriteAll(descriptor_, pending_.view());
  }
  pending_.Clear();
  return error_;
}

}  // namespace dump
