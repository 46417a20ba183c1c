#include "platform/terminal.h"

#include <fcntl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fixed_text.h"
#include "platform/io.h"

namespace platform::terminal {
namespace {

int descriptor = -1;

// A capability longer than this is not taken from terminfo: the draw buffer
// is sized for sequences of at most this length.
constexpr std::size_t kCapabilityLimit = 31;

struct Capabilities {
  bool loaded = false;
  bool from_terminfo = false;
  // Sequences without parameters, padding removed.
  FixedText<kCapabilityLimit> bold;
  FixedText<kCapabilityLimit> attributes_off;
  FixedText<kCapabilityLimit> clear_line_end;
  FixedText<kCapabilityLimit> clear_all;
  // Parameterised ones: the terminfo template for tiparm, or null for the
  // xterm form.
  const char* cup_template = nullptr;
  const char* hpa_template = nullptr;
};

Capabilities caps;
bool terminfo_set_up = false;

// The terminfo string, or null when terminfo is not in use or lacks it.
const char* RawTerminfoString(const char* name) {
  if (!caps.from_terminfo) return nullptr;
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || value[0] == '\0') return nullptr;
  if (std::strlen(value) > kCapabilityLimit) return nullptr;
  return value;
}

// Copies a sequence, leaving out terminfo padding ("$<5>"): a terminal
// emulator needs no delay characters.
std::string_view WithoutPadding(const char* sequence, char* buffer, std::size_t size) {
  std::size_t length = 0;
  for (const char* p = sequence; *p != '\0' && length + 1 < size; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    buffer[length++] = *p;
  }
  return {buffer, length};
}

void TakeSequence(FixedText<kCapabilityLimit>& into, const char* name, std::string_view fallback) {
  const char* value = RawTerminfoString(name);
  if (value == nullptr) {
    into.Assign(fallback);
    return;
  }
  char buffer[kCapabilityLimit + 1];
  into.Assign(WithoutPadding(value, buffer, sizeof buffer));
}

void EnsureLoaded() {
  if (!caps.loaded) LoadCapabilities(true);
}

// Expands a parameterised capability; the xterm form when terminfo has none.
std::string_view Expand(const char* terminfo_template, const char* xterm_format, int first,
                        int second, int parameters, char* buffer) {
  if (terminfo_template != nullptr) {
    const char* expanded = parameters == 2 ? tiparm(terminfo_template, first, second)
                                           : tiparm(terminfo_template, first);
    if (expanded != nullptr && std::strlen(expanded) < 16)
      return WithoutPadding(expanded, buffer, 16);
  }
  int length = parameters == 2 ? std::snprintf(buffer, 16, xterm_format, first + 1, second + 1)
                               : std::snprintf(buffer, 16, xterm_format, first + 1);
  return {buffer, static_cast<std::size_t>(length)};
}

}  // namespace

bool Open() {
  if (descriptor >= 0) return true;
  // Our own open file description, so it can be made non-blocking without
  // touching the descriptors the program shares with its parent: every wait
  // on the terminal happens in ppoll, where a signal ends it.
  descriptor = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return descriptor >= 0;
}

bool IsOpen() {
  return descriptor >= 0;
}

int Descriptor() {
  return descriptor;
}

bool IsTerminal(int descriptor_of_process) {
  return ::isatty(descriptor_of_process) == 1;
}

void Close() {
  LeaveScreenMode();
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

int WriteAll(std::string_view bytes) {
  return descriptor < 0 ? EBADF : io::WriteAll(descriptor, bytes);
}

bool EchoesControlCharacters() {
  termios settings{};
  if (descriptor < 0 || ::tcgetattr(descriptor, &settings) != 0) return false;
  return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ECHOCTL) != 0;
}

void LoadCapabilities(bool use_terminfo) {
  caps = Capabilities{};
  caps.loaded = true;
  if (use_terminfo) {
    // Read afresh each time, for the terminal TERM names now.
    if (terminfo_set_up) del_curterm(cur_term);
    int error = 0;
    // Only the terminal's description is wanted; the descriptor merely lets
    // terminfo look at the terminal.
    terminfo_set_up =
        setupterm(nullptr, descriptor >= 0 ? descriptor : STDOUT_FILENO, &error) == 0;  // OK
    caps.from_terminfo = terminfo_set_up;
  }
  TakeSequence(caps.bold, "bold", "\x1b[1m");
  TakeSequence(caps.attributes_off, "sgr0", "\x1b[0m");
  TakeSequence(caps.clear_line_end, "el", "\x1b[K");
  TakeSequence(caps.clear_all, "clear", "\x1b[H\x1b[2J");
  caps.cup_template = RawTerminfoString("cup");
  caps.hpa_template = RawTerminfoString("hpa");
}

std::string_view TerminfoString(const char* name) {
  EnsureLoaded();
  const char* value = RawTerminfoString(name);
  return value == nullptr ? std::string_view{} : std::string_view(value);
}

int TerminfoNumber(const char* name) {
  EnsureLoaded();
  return caps.from_terminfo ? tigetnum(name) : -1;
}

std::string_view BoldOn() {
  EnsureLoaded();
  return caps.bold.view();
}
std::string_view ClearLineEnd() {
  EnsureLoaded();
  return caps.clear_line_end.view();
}
std::string_view ClearAll() {
  EnsureLoaded();
  return caps.clear_all.view();
}
std::string_view AttributesOff() {
  EnsureLoaded();
  return caps.attributes_off.view();
}

std::string_view ColumnAddress(int column, char* buffer) {
  EnsureLoaded();
  return Expand(caps.hpa_template, "\x1b[%dG", column - 1, 0, 1, buffer);
}

std::string_view CursorAddress(int column, int line, char* buffer) {
  EnsureLoaded();
  return Expand(caps.cup_template, "\x1b[%d;%dH", line - 1, column - 1, 2, buffer);
}

char Glyph(std::uint8_t character) {
  return (character >= 32 && character < 127) ? static_cast<char>(character) : '?';
}

}  // namespace platform::terminal
