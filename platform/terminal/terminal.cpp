#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/io/io.h"
#include "platform/process/system_calls.h"
#include "platform/terminal/terminal_state.h"
#include "platform/text/fixed_text.h"

// Last: it defines macros named after the capabilities (bell, lines).
#include <term.h>

namespace platform::terminal {

State state;

namespace {

// The terminfo string, or null when terminfo is not in use or lacks it.
const char* RawTerminfoString(const char* name) {
  if (!state.caps.from_terminfo) return nullptr;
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
  if (!state.caps.loaded) LoadCapabilities(true);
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
  if (state.descriptor >= 0) return true;
  // Our own open file description, so it can be made non-blocking without
  // touching the descriptors the program shares with its parent: every wait
  // on the terminal happens in ppoll, where a signal ends it.
  state.descriptor = sys::calls.open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  return state.descriptor >= 0;
}

bool IsOpen() {
  return state.descriptor >= 0;
}

int Descriptor() {
  return state.descriptor;
}

void Close() {
  LeaveScreenMode();
  if (state.descriptor >= 0) sys::calls.close(state.descriptor);
  state.descriptor = -1;
}

int WriteAll(std::string_view bytes) {
  return state.descriptor < 0 ? EBADF : io::WriteAll(state.descriptor, bytes);
}

bool EchoesControlCharacters() {
  termios settings{};
  if (state.descriptor < 0 || sys::calls.tcgetattr(state.descriptor, &settings) != 0) return false;
  return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ECHOCTL) != 0;
}

void LoadCapabilities(bool use_terminfo) {
  state.caps = Capabilities{};
  state.caps.loaded = true;
  if (use_terminfo) {
    // Read afresh each time, for the terminal TERM names now.
    if (state.terminfo_set_up) del_curterm(cur_term);
    int error = 0;
    // Only the terminal's description is wanted; the descriptor merely lets
    // terminfo look at the terminal.
    state.terminfo_set_up =
        setupterm(nullptr, state.descriptor >= 0 ? state.descriptor : STDOUT_FILENO, &error) ==
        0;  // OK
    state.caps.from_terminfo = state.terminfo_set_up;
  }
  TakeSequence(state.caps.bold, "bold", "\x1b[1m");
  TakeSequence(state.caps.dim, "dim", "\x1b[2m");
  TakeSequence(state.caps.reverse, "rev", "\x1b[7m");
  TakeSequence(state.caps.attributes_off, "sgr0", "\x1b[0m");
  TakeSequence(state.caps.clear_line_end, "el", "\x1b[K");
  TakeSequence(state.caps.clear_all, "clear", "\x1b[H\x1b[2J");
  state.caps.cup_template = RawTerminfoString("cup");
  state.caps.hpa_template = RawTerminfoString("hpa");
}

std::string_view TerminfoString(const char* name) {
  EnsureLoaded();
  const char* value = RawTerminfoString(name);
  return value == nullptr ? std::string_view{} : std::string_view(value);
}

int TerminfoNumber(const char* name) {
  EnsureLoaded();
  return state.caps.from_terminfo ? tigetnum(name) : -1;
}

std::string_view BoldOn() {
  EnsureLoaded();
  return state.caps.bold.view();
}
std::string_view DimOn() {
  EnsureLoaded();
  return state.caps.dim.view();
}
std::string_view ReverseOn() {
  EnsureLoaded();
  return state.caps.reverse.view();
}
std::string_view ClearLineEnd() {
  EnsureLoaded();
  return state.caps.clear_line_end.view();
}
std::string_view ClearAll() {
  EnsureLoaded();
  return state.caps.clear_all.view();
}
std::string_view AttributesOff() {
  EnsureLoaded();
  return state.caps.attributes_off.view();
}

std::string_view ColumnAddress(int column, char* buffer) {
  EnsureLoaded();
  return Expand(state.caps.hpa_template, "\x1b[%dG", column - 1, 0, 1, buffer);
}

std::string_view CursorAddress(int column, int line, char* buffer) {
  EnsureLoaded();
  return Expand(state.caps.cup_template, "\x1b[%d;%dH", line - 1, column - 1, 2, buffer);
}

}  // namespace platform::terminal
