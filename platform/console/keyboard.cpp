#include "platform/console/keyboard.h"

#include <signal.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/console/console.h"
#include "platform/console/keyboard_sides.h"
#include "platform/process/signals.h"
#include "platform/process/system_calls.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"
#include "platform/text/scan_codes.h"

namespace platform::keyboard {
namespace {

// The keyboard: the terminal's key table and its decoder, the codes of a key
// not yet handed out (the scan code after its 0).
struct Keyboard {
  KeyTable keys;
  bool keys_built = false;
  KeyDecoder decoder;
  std::array<std::uint8_t, 2> queued{};
  std::size_t queued_next = 0;
  std::size_t queued_count = 0;
  bool resize_queued = false;  // the queued codes are a resize's
};
Keyboard state;

// A resize that the terminal reports, as the code pair of a key; reported
// when its second code is handed out.
bool QueuedResize() {
  if (!terminal::ResizeToReport()) return false;
  state.queued = {0, scan_codes::kWindowResized};
  state.queued_count = 2;
  state.queued_next = 0;
  state.resize_queued = true;
  return true;
}

}  // namespace

// Keys from the terminal, decoded with its key table.
int ReadDeviceKey(std::uint8_t& code) {
  if (!state.keys_built) {
    BuildKeyTable(state.keys, terminal::EraseCharacter(), terminal::Utf8Input(),
                  terminal::TerminfoString);
    state.keys_built = true;
  }
  for (;;) {
    if (state.queued_next < state.queued_count) {
      code = state.queued[state.queued_next++];
      if (state.queued_next == state.queued_count && std::exchange(state.resize_queued, false))
        terminal::ResizeReported();
      return 0;
    }
    if (QueuedResize()) continue;
    bool in_sequence = !state.decoder.pending.empty();
    std::uint8_t byte = 0;
    bool got = false;
    if (int error = terminal::ReadByte(in_sequence ? kSequenceWaitMs : -1, byte, got); error != 0)
      return error;
    if (signals::Pending() != 0) return EINTR;
    // A resize to report also ends the read without a byte; in a sequence
    // it comes before the sequence's end is waited for again.
    if (!got && (QueuedResize() || !in_sequence)) continue;
    DecodeStep step =
        got ? FeedByte(state.keys, state.decoder, byte) : TimeOut(state.keys, state.decoder);
    if (step.ctrl_break) {
      signals::Raise(SIGINT);
      return EINTR;
    }
    if (step.bell) {
      if (int error = console::WriteCharacter('\a'); error != 0) return error;
      if (int error = console::Flush(); error != 0) return error;
    }
    state.queued = step.codes;
    state.queued_count = step.count;
    state.queued_next = 0;
  }
}

int ReadScriptByte(int descriptor, std::uint8_t& byte, std::size_t& got) {
  ssize_t count = sys::calls.read(descriptor, &byte, 1);
  if (count < 0) return errno;
  got = static_cast<std::size_t>(count);
  return 0;
}

}  // namespace platform::keyboard
