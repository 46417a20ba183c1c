// Faults at the system calls: the test replaces entries of the platform's
// table of system calls with its own, which count each call (by what it acts
// on) and make the chosen one fail, stay short or be held half done. The
// program above runs as it does on a failing disk or terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support::faults {

// A system call, narrowed to what it acts on.
enum class Target : std::uint8_t {
  kFileRead,       // read of a regular file (the image, a patch control file)
  kKeyRead,        // read of the key script
  kClose,          // close of any descriptor
  kOutputWrite,    // write to a regular file that is not the screen's descriptor
  kScreenWrite,    // write to the screen's descriptor
  kFileSync,       // fsync of a regular file (the temporary file of a save)
  kDirectorySync,  // fsync of a directory
  kModeChange,     // fchmod
  kOwnerChange,    // fchown
  kRename,         // renameat
  kCount,
};

const char* NameOf(Target target);

struct Fault {
  Target target = Target::kCount;
  unsigned occurrence = 1;  // 1 = the first call after arming
  int error = 0;            // errno to fail with; 0 = a short write
  // A write only: instead of failing, half of the bytes are written, then
  // hold is called, and the call returns the half (the caller writes the
  // rest).
  void (*hold)() = nullptr;
};

// Installs the replacements and counts from zero; the fault fires once.
void Arm(const Fault& fault);
// Installs the replacements without a fault and counts from zero.
void Disarm();
// Puts the system's entries back.
void Restore();
// How often each target has been called since the last Arm or Disarm.
unsigned Calls(Target target);

// The descriptors the in-process run uses for the keys and the screen (-1:
// none), so that their reads and writes are told from the files'; installs
// the replacements. When the keys run out, the user presses Ctrl-C: the read
// notes SIGINT and fails with EINTR.
void NoteDescriptors(int keys, int screen);

// The calls that make a save durable, in order, since the last Arm or
// Disarm: "fsync PATH", "fchmod PATH", "fchown PATH", "rename PATH" (the new
// name's path) and "fsync-dir PATH"; paths as the system tells them.
const std::vector<std::string>& DurabilitySteps();

}  // namespace testing_support::faults
