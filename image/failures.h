// What can go wrong in a run, as values: the error codes of the error block
// (a fault in the input) and the location codes of the "Runtime error " line
// (a failed read, write, end-of-file test or close). The core reports them;
// the program turns them into what the user sees.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace image {

// A detected fault in the input.
enum class ErrorCode : std::uint8_t {
  kImageFile,    // the firmware image file cannot be opened
  kParamNumber,  // PAnn: nn is not a number from 1 to 33
  kValue,        // a value after "=" is not a valid number
  kRange,        // a parameter value outside its limits
  kPassword,     // a PWRD line without 80 non-blank characters
};

struct ErrorCodeEntry {
  ErrorCode code;
  char character;  // the code as the error block knows it
  int exit_code;
  std::string_view message;
  bool shows_line;  // the block repeats the faulty line
};

inline constexpr std::array<ErrorCodeEntry, 5> kErrorCodes{{
    // The image file's exit code is not 0: an image that cannot be opened
    // must not read as success (EX_NOINPUT).
    {ErrorCode::kImageFile, '\0', 66, "with reading ", false},
    {ErrorCode::kParamNumber, '4', 52, "number after 'PA'is wrong", true},
    {ErrorCode::kValue, '5', 53, "something wrong with the value after '='", true},
    {ErrorCode::kRange, '6', 54, "value out of range", true},
    {ErrorCode::kPassword, '7', 55, "in Patch-File", true},
}};

constexpr const ErrorCodeEntry& Describe(ErrorCode code) {
  return kErrorCodes[static_cast<std::size_t>(code)];
}

static_assert([] {
  for (std::size_t i = 0; i < kErrorCodes.size(); ++i) {
    if (static_cast<std::size_t>(kErrorCodes[i].code) != i) return false;
  }
  return true;
}());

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

struct IoFailure {
  int error;  // errno of the failed operation
  Location location;
};

// Empty when every operation succeeded.
using IoResult = std::optional<IoFailure>;

constexpr IoResult Check(int error, Location location) {
  if (error == 0) return std::nullopt;
  return IoFailure{error, location};
}

}  // namespace image
