#include "platform/console/keyboard.h"

#include <signal.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/keyboard_sides.h"
#include "platform/process/signals.h"
#include "platform/process/system_calls.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace platform::keyboard {
namespace {

// The keyboard: the terminal's key table and its decoder, and the codes not
// yet handed out.
struct Keyboard {
  KeyTable keys;
  bool keys_built = false;
  KeyDecoder decoder;
  QueuedCodes queued;
};
Keyboard state;

}  // namespace

// Keys from the terminal, decoded with its key table.
int ReadDeviceKey(std::uint8_t& code) {
  if (!state.keys_built) {
    BuildKeyTable(state.keys, terminal::EraseCharacter(), terminal::Utf8Input(),
                  terminal::TerminfoString);
    state.keys_built = true;
  }
  for (;;) {
    if (TakeQueued(state.queued, code)) return 0;
    if (QueueResize(state.queued)) continue;
    bool in_sequence = !state.decoder.pending.empty();
    std::uint8_t byte = 0;
    bool got = false;
    if (int error = terminal::ReadByte(in_sequence ? kSequenceWaitMs : -1, byte, got); error != 0)
      return error;
    if (signals::Pending() != 0) return EINTR;
    // A resize to report also ends the read without a byte; in a sequence
    // it comes before the sequence's end is waited for again.
    if (!got && (QueueResize(state.queued) || !in_sequence)) continue;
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
    state.queued = {};
    for (std::uint8_t i = 0; i < step.count; ++i) Queue(state.queued, step.codes[i]);
  }
}

int ReadScriptByte(int descriptor, std::uint8_t& byte, std::size_t& got) {
  ssize_t count = sys::calls.read(descriptor, &byte, 1);
  if (count < 0) return errno;
  got = static_cast<std::size_t>(count);
  return 0;
}

}  // namespace platform::keyboard
