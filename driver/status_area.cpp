#include "driver/status_area.h"

#include "platform/console/console.h"

namespace driver {

void ClearStatusLines(const ProgramState& state) {
  namespace console = platform::console;
  if (state.AutoMode) return;
  console::MoveTo(1, 25);
  console::ClearLineEnd();
  console::MoveTo(1, 24);
  console::ClearLineEnd();
}

}  // namespace driver
