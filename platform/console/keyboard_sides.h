// What each side of the keyboard reads in its own way (keyboard.cpp on POSIX,
// keyboard_windows.cpp): ReadKey and the choice of where keys come from
// (keyboard_shared.cpp) are the same on both.
#pragma once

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

}  // namespace platform::keyboard
