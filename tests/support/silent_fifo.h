// A FIFO that a read of waits on without end: its writer is held open from
// the start, so that a program's open finds one, and writes nothing until
// told to.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace testing_support {

class SilentFifo {
 public:
  explicit SilentFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) == 0)
      writer_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~SilentFifo() { Close(); }
  SilentFifo(const SilentFifo&) = delete;
  SilentFifo& operator=(const SilentFifo&) = delete;

  // The FIFO is there and its writer held.
  bool Held() const { return writer_ >= 0; }
  // Writes the text, then closes the writer: the reader gets its end.
  bool WriteAndClose(std::string_view text) {
    bool whole = writer_ >= 0 &&
                 ::write(writer_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    Close();
    return whole;
  }
  void Close() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }

 private:
  int writer_ = -1;
};

}  // namespace testing_support
