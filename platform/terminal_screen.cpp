// Interactive screen mode is not drawn yet: it is refused.
#include "platform/terminal.h"

namespace platform::terminal {

ScreenModeRefusal EnterScreenMode(int& columns, int& lines) {
  columns = lines = 0;
  return ScreenModeRefusal::kNoTerminal;
}
bool InScreenMode() {
  return false;
}
int DrawChanges(const Screen&) {
  return 0;
}
void LeaveScreenMode() {}
int ReadByte(int, std::uint8_t&, bool& got) {
  got = false;
  return 5;
}
std::uint8_t EraseCharacter() {
  return 127;
}

}  // namespace platform::terminal
