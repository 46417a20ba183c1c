// The two ways the program ends on an error: the error block of ReportError
// for a fault in the input, and the "Runtime error " line of StopOnIoError
// for a failed read, write, end-of-file test or close.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "driver/end.h"
#include "image/failures.h"
#include "platform/console/console.h"
#include "platform/process/exit_codes.h"
#include "platform/text/fixed_text.h"

namespace driver {

using image::ErrorCode;
using image::Location;

// Exit codes (sysexits.h, the programs' one table) for the failures that
// must not read as success.
inline constexpr int kExitUsage = platform::exit_codes::kUsage;
inline constexpr int kExitDataError = platform::exit_codes::kDataError;  // not this release
inline constexpr int kExitNoInput = platform::exit_codes::kNoInput;  // an input cannot be opened
inline constexpr int kExitCantCreate = platform::exit_codes::kCannotCreate;

// How to call a patcher, for its refusals: "usage: parmpatch-i [PATCHFILE
// OUTPUT]..." and, on a line of its own, where to read more ("see man
// parmpatch-i": the program's name follows).
inline constexpr std::string_view kUsageStart = "usage: ";
inline constexpr std::string_view kUsageArguments = " [PATCHFILE OUTPUT]...";
inline constexpr std::string_view kSeeTheManual = "see man ";

// Shows the error block and ends the program. In interactive mode the block
// starts two lines above the cursor, in automatic mode below it.
[[noreturn]] void ReportError(bool auto_mode, ErrorCode code, std::string_view text);

// The error number that the "Runtime error " line shows for a failed
// operation's error: 101 for a full disk, 150 for a read-only file system
// (one that turned read-only after the output was created: a read-only one
// refuses the create itself), 152 for a missing device or medium, otherwise
// the system's error number (the platform maps them).
int ErrorNumber(int error);

using RuntimeErrorLine = platform::FixedText<64>;
// "Runtime error NNN at XXXX:XXXX." and a line end.
RuntimeErrorLine RuntimeErrorLineFor(int number, Location location);

// The end of the program with the "Runtime error " line of a failed
// operation.
ProgramEnd RuntimeErrorEnd(int error, Location location);

// Ends the program with the "Runtime error " line. The line itself is written
// by the program entry, after the terminal has been restored.
[[noreturn]] void StopOnIoError(int error, Location location);

// Guards one operation: ends the program when it failed. An operation that
// Ctrl-Break or a signal interrupted (EINTR) ends it as that signal does.
inline void Guard(int error, Location location) {
  if (error == EINTR) ActOnSignals();
  if (error != 0) StopOnIoError(error, location);
}
inline void Guard(const image::IoResult& result) {
  if (result) Guard(result->error, result->location);
}

}  // namespace driver
