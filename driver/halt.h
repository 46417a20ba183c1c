// The two ways the program ends on an error: the error block of ReportError
// for a fault in the input, and the "Runtime error " line of StopOnIoError
// for a failed read, write, end-of-file test or close.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/console.h"

namespace driver {

// The one-character codes of detected errors.
inline constexpr char kErrorImageFile = '\0';
inline constexpr char kErrorParamNumber = '4';
inline constexpr char kErrorValue = '5';
inline constexpr char kErrorRange = '6';
inline constexpr char kErrorPassword = '7';

// Exit codes (sysexits.h) for the failures that must not read as success.
inline constexpr int kExitUsage = 64;       // EX_USAGE
inline constexpr int kExitDataError = 65;   // EX_DATAERR: the image is not this release
inline constexpr int kExitNoInput = 66;     // EX_NOINPUT: an input file cannot be opened
inline constexpr int kExitCantCreate = 73;  // EX_CANTCREAT: an output cannot be created
inline constexpr int kExitBreak = 255;

// Where a guarded operation failed, shown as XXXX:XXXX in the "Runtime error"
// line: the high half names the part of the program, the low half the
// operation.
enum class Location : std::uint32_t {
  kPromptWrite = 0x0001'0120,
  kKeyRead = 0x0001'0140,
  kImageRead = 0x0002'0110,
  kImageClose = 0x0002'0130,
  kSignonLine = 0x0002'0150,
  kSavingLine = 0x0003'0210,
  kOutputWrite = 0x0003'0230,
  kOutputClose = 0x0003'0250,
  kReadingLine = 0x0004'0310,
  kLineRead = 0x0004'0330,
  kEndOfFileTest = 0x0004'0350,
  kPatchClose = 0x0004'0370,
  kSummaryWrite = 0x0005'0410,
};

// Shows the error block and ends the program.
[[noreturn]] void ReportError(char code, std::string_view text);

// The error number that the "Runtime error " line shows for a failed
// operation's errno: 101 for a full disk, 150 for a write-protected one, 152
// for a missing device or medium, otherwise the errno itself.
int ErrorNumber(int error);

// Ends the program with the "Runtime error " line. The line itself is written
// by the program entry, after the terminal has been restored.
[[noreturn]] void StopOnIoError(int error, Location location);

// Guards one operation: ends the program when it failed. An operation that
// Ctrl-Break or a signal interrupted (EINTR) ends it as that signal does.
inline void Guard(int error, Location location) {
  if (error == EINTR) platform::console::ActOnSignals();
  if (error != 0) StopOnIoError(error, location);
}

// The "Runtime error " line of the last StopOnIoError of this run, or empty.
std::string_view PendingRuntimeErrorLine();
void ClearRuntimeErrorLine();

}  // namespace driver
