#include "platform/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform::terminal {
namespace {

int descriptor = -1;

}  // namespace

bool Open() {
  if (descriptor >= 0) return true;
  descriptor = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return descriptor >= 0;
}

bool IsOpen() {
  return descriptor >= 0;
}

int Descriptor() {
  return descriptor;
}

void Close() {
  LeaveScreenMode();
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

int WriteAll(std::string_view bytes) {
  if (descriptor < 0) return EBADF;
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string_view BoldOn() {
  return "\x1b[1m";
}
std::string_view AttributesOff() {
  return "\x1b[0m";
}

std::string_view ColumnAddress(int column, char* buffer) {
  int length = std::snprintf(buffer, 16, "\x1b[%dG", column);
  return {buffer, static_cast<std::size_t>(length)};
}

char Glyph(std::uint8_t character) {
  return (character >= 32 && character < 127) ? static_cast<char>(character) : '?';
}

}  // namespace platform::terminal
