// What the Windows side of io takes from the parts above it.
#pragma once

namespace platform::io {

// What is done around an endless call (a read or write of a pipe or a device,
// which may wait without end; io_windows.cpp): begin before it, and end after
// it. When begin returns false the call does not start and reports EINTR (a
// signal was noted instead). The terminal gives it in screen mode: the
// console's Ctrl-C is a key there, and for the length of the call it must be
// the console's event, which ends the wait.
struct EndlessCallGuard {
  bool (*begin)() = nullptr;
  void (*end)() = nullptr;
};
// The guard of every endless call from now on; none at the start.
void GuardEndlessCalls(EndlessCallGuard guard);

}  // namespace platform::io
