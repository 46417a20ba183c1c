/*
 * Reads key codes from the terminal or from a script in memory; each read first acts on pending
 * signals and flushes the console, so earlier output shows before the wait.
 */
#include "platform/keyboard.h"

#include <signal.h>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform::keyboard {
namespace {

bool scripted = false;
std::span<const std::uint8_t> script;
std::size_t script_next = 0;

}  // namespace

void UseTerminal() {
  scripted = false;
}

void UseScript(std::span<const std::uint8_t> keys) {
  scripted = true;
  // The span does not own the keys: the caller's bytes must outlive the reads.
  script = keys;
  script_next = 0;
}

int ReadKey(std::uint8_t& code) {
  console::ActOnSignals();
  if (int error = console::FlushToTerminal(); error != 0) return error;
  if (scripted) {
    if (script_next >= script.size()) signals::Raise(SIGINT);
    console::ActOnSignals();
    code = script[script_next++];
    return 0;
  }
  for (;;) {
    bool got = false;
    if (int error = terminal::ReadByte(-1, code, got); error != 0) return error;
    console::ActOnSignals();
    if (got) return 0;
  }
}

}  // namespace platform::keyboard
