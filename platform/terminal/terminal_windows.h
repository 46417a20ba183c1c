// What the Windows terminal gives the keyboard.
#pragma once

namespace platform::terminal {

// The console's input handle while in screen mode (INVALID_HANDLE_VALUE
// otherwise): the keyboard reads it.
void* InputHandle();

// Screen mode reads Ctrl-C as a key, but nothing reads keys while a read or
// write of a pipe or a device waits (an endless call, io_windows.cpp): screen
// mode gives these two to io as the guard of such calls. For
// the length of such a call the console makes a Ctrl-C typed the console's
// event (ENABLE_PROCESSED_INPUT), which ends the wait; the console keeps every
// other key in its input buffer, in order, for the next key read. A thread
// that watched the keys would have to take them out of the buffer and put
// them back behind keys typed meanwhile. Begin returns false, and the call
// must not start, when a Ctrl-C typed before is still in the buffer: it is
// noted as Ctrl-Break. Outside screen mode both do nothing.
bool BeginCtrlCAsEvent();
void EndCtrlCAsEvent();

}  // namespace platform::terminal
