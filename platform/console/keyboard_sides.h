// What each side of the keyboard reads in its own way (keyboard.cpp on POSIX,
// keyboard_windows.cpp): ReadKey and the choice of where keys come from
// (keyboard_shared.cpp) are the same on both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::keyboard {

// The next key code of the terminal (on Windows the console): 0 or the error
// number of a failed read; EINTR while a signal that ends the program is
// noted.
int ReadDeviceKey(std::uint8_t& code);
// One byte of a script of key codes: 0 or the error number of a failed read;
// got is 0 at its end.
int ReadScriptByte(int descriptor, std::uint8_t& byte, std::size_t& got);

// The codes read and not yet handed out: those of a key (the scan code after
// its 0, a key held down again), or the pair of a resize that the terminal
// reports as a key, reported once it is handed out whole.
struct QueuedCodes {
  std::array<std::uint8_t, 8> codes{};
  std::size_t count = 0;
  std::size_t next = 0;
  bool resize = false;  // the codes are a resize's
};
// Adds a code, as far as there is room.
void Queue(QueuedCodes& queued, std::uint8_t code);
// The next code queued; false when none is left.
bool TakeQueued(QueuedCodes& queued, std::uint8_t& code);
// A resize that the terminal reports (terminal::ResizeToReport) is queued,
// in place of what was, as 0 and scan_codes::kWindowResized; false when
// there is none.
bool QueueResize(QueuedCodes& queued);

}  // namespace platform::keyboard
