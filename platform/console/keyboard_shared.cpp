// Reading a key, alike on both sides: what is written first reaches the
// screen, and a script of key codes stands in for the keyboard when given.
#include <cerrno>
#include <utility>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/keyboard_sides.h"
#include "platform/process/signals.h"
#include "platform/terminal/terminal.h"
#include "platform/text/scan_codes.h"

namespace platform::keyboard {
namespace {

// Where keys come from: the descriptor of a script, or -1 for the terminal.
struct KeySource {
  int script = -1;
};
KeySource source;

}  // namespace

void UseTerminal() {
  source.script = -1;
}

void UseScript(int descriptor) {
  source.script = descriptor;
}

int ReadKey(std::uint8_t& code) {
  if (signals::Pending() != 0) return EINTR;
  if (int error = console::Flush(); error != 0) return error;
  if (source.script >= 0) {
    std::size_t got = 0;
    if (int error = ReadScriptByte(source.script, code, got); error != 0) return error;
    // No key will come, as from a terminal or a console that went away.
    return got == 0 ? EIO : 0;
  }
  return ReadDeviceKey(code);
}

void Queue(QueuedCodes& queued, std::uint8_t code) {
  if (queued.count < queued.codes.size()) queued.codes[queued.count++] = code;
}

bool TakeQueued(QueuedCodes& queued, std::uint8_t& code) {
  if (queued.next == queued.count) return false;
  code = queued.codes[queued.next++];
  if (queued.next == queued.count && std::exchange(queued.resize, false))
    terminal::ResizeReported();
  return true;
}

bool QueueResize(QueuedCodes& queued) {
  if (!terminal::ResizeToReport()) return false;
  queued.count = queued.next = 0;
  Queue(queued, 0);
  Queue(queued, scan_codes::kWindowResized);
  queued.resize = true;
  return true;
}

}  // namespace platform::keyboard
