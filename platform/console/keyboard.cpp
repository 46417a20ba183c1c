/*
 * Hands out one key code per call, either raw bytes from a script descriptor or keys decoded from
 * terminal bytes. ReadKey looks for a noted signal, flushes the console and then picks the source.
 * The terminal path feeds bytes through the decoder and queues the codes in terminal::state, which
 * lasts between calls, so a key of two codes is delivered over two calls.
 */
#include "platform/console/keyboard.h"

#include <signal.h>

#include <cerrno>
#include <string_view>

#include "platform/console/console.h"
#include "platform/process/signals.h"
#include "platform/process/system_calls.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_state.h"

namespace platform::keyboard {
namespace {

// Keys from the terminal, decoded with the terminal's state: its key table,
// its decoder and the codes of a key not yet handed out.
int ReadTerminalKey(std::uint8_t& code) {
  if (!terminal::state.keys_built) {
    BuildKeyTable(terminal::state.keys, terminal::EraseCharacter(), terminal::Utf8Input());
    terminal::state.keys_built = true;
  }
  for (;;) {
    if (terminal::state.queued_next < terminal::state.queued_count) {
      code = terminal::state.queued[terminal::state.queued_next++];
      return 0;
    }
    bool in_sequence = !terminal::state.decoder.pending.empty();
    std::uint8_t byte = 0;
    bool got = false;
    // Inside a sequence the wait is bounded by kSequenceWaitMs, so that silence can settle an
    // unfinished sequence through TimeOut.
    if (int error = terminal::ReadByte(in_sequence ? kSequenceWaitMs : -1, byte, got); error != 0)
      return error;
    if (signals::Pending() != 0) return EINTR;
    if (!got && !in_sequence) continue;
    DecodeStep step = got ? FeedByte(terminal::state.keys, terminal::state.decoder, byte)
                          : TimeOut(terminal::state.keys, terminal::state.decoder);
    if (step.ctrl_break) {
      signals::Raise(SIGINT);
      return EINTR;
    }
    if (step.bell) {
      if (int error = console::WriteCharacter('\a'); error != 0) return error;
      if (int error = console::Flush(); error != 0) return error;
    }
    // A step may yield no codes, as in the middle of a sequence; the count is then 0 and the loop
    // reads on.
    terminal::state.queued = step.codes;
    terminal::state.queued_count = step.count;
    terminal::state.queued_next = 0;
  }
}

}  // namespace

void UseTerminal() {
  terminal::state.script = -1;
}

void UseScript(int descriptor) {
  terminal::state.script = descriptor;
}

int ReadKey(std::uint8_t& code) {
  if (signals::Pending() != 0) return EINTR;
  if (int error = console::Flush(); error != 0) return error;
  if (terminal::state.script >= 0) {
    ssize_t count = sys::calls.read(terminal::state.script, &code, 1);
    if (count < 0) return errno;
    // No key will come, as from a terminal that hung up.
    return count == 0 ? EIO : 0;
  }
  return ReadTerminalKey(code);
}

}  // namespace platform::keyboard
