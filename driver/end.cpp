#include "driver/end.h"

#include "platform/console/console.h"
#include "platform/process/exit_codes.h"
#include "platform/process/signals.h"

namespace driver {

void ActOnSignals() {
  // Then only the line end is still to come.
  bool caret_shown = platform::console::TerminalShowedCtrlC();
  int signal_number = platform::signals::TakeEnding();
  if (signal_number == 0) return;
  if (signal_number == platform::signals::kCtrlBreak) {
    (void)platform::console::Write(caret_shown ? "\r\n" : "^C\r\n");
    EndProgram(platform::exit_codes::kBreak);
  }
  EndProgram(platform::exit_codes::kSignalBase + signal_number);
}

}  // namespace driver
