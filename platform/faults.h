// The fault seam of the platform layer. Tests arm one fault: the chosen
// occurrence of an operation then fails with the chosen error number, or, for
// a write, stores fewer bytes than it was given, or is held half done while
// the test looks at the files. Without an armed fault every operation goes to
// the system.
#pragma once

#include <cstdint>

namespace platform::faults {

enum class Operation : std::uint8_t {
  kFileRead,       // a read of bytes from an input file (the image)
  kFileClose,      // the close of an input file
  kLineRead,       // a text line read from an input file
  kEndOfFileTest,  // an end-of-file test of an input file
  kFileWrite,      // a write to the output file
  kOutputClose,    // the close (commit) of the output file
  kScreenWrite,    // a write of text to the screen
  kKeyRead,        // a read of one key from the keyboard
  kDirectorySync,  // the sync of the output's directory after the rename
  kCount,
};

struct Fault {
  Operation operation = Operation::kCount;
  unsigned occurrence = 1;  // 1 = the first call after arming
  int error = 0;            // errno to fail with; 0 = a short write
  // A write only: instead of failing, half of the bytes are written, then
  // hold is called, then the rest is written.
  void (*hold)() = nullptr;
};

inline constexpr int kShort = -1;
inline constexpr int kHold = -2;

void Arm(const Fault& fault);
void Disarm();
// Called by the platform operation itself. Returns the error number to fail
// with, 0 when this call is to go ahead, kShort when a write is to be short,
// or kHold when it is to be held.
int Take(Operation operation);
// The error number an operation fails with: Take's, with a short operation
// failing as short_error.
int InjectedError(Operation operation, int short_error);
// Calls the armed fault's hold.
void Hold();
// How often each operation has been called since the last Arm or Disarm.
unsigned Calls(Operation operation);

}  // namespace platform::faults
