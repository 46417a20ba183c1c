#include "driver/halt.h"

#include <cerrno>
#include <cstdio>

#include "patchfile/reader.h"
#include "platform/console.h"
#include "platform/process.h"

namespace driver {
namespace {

namespace console = platform::console;

}  // namespace

void ReportError(bool auto_mode, ErrorCode code, std::string_view text) {
  const image::ErrorCodeEntry& entry = image::Describe(code);
  platform::FixedText<255> shown(text);
  if (!auto_mode) {
    // The block's first line goes over the status line above the cursor.
    int line = console::CurrentLine();
    if (line > 2) console::MoveTo(1, line - 2);
  }
  // The writes of the error block are not guarded: should one fail, the
  // program still ends with the error's exit code.
  (void)console::Write("\n\r");
  (void)console::Write("Error detected \a");
  platform::FixedText<100> message(entry.message);
  if (!entry.shows_line) message.Append(shown.view());
  (void)console::Write(message.view());
  if (entry.shows_line) {
    (void)console::Write(" in the following line:");
    (void)console::EndLine();
    // No password character reaches the screen, whatever the error.
    patchfile::MaskPassword(shown);
    (void)console::Write("\n\r");
    (void)console::Write(shown.view());
    (void)console::EndLine();
  }
  (void)console::Write("\n\n\rProgram haltet");
  (void)console::EndLine();
  platform::EndProgram(entry.exit_code);
}

int ErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return 101;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 152;
    default:
      return error;
  }
}

RuntimeErrorLine RuntimeErrorLineFor(int number, Location location) {
  auto code = static_cast<std::uint32_t>(location);
  char text[64];
  int length =
      std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number,
                    static_cast<unsigned>(code >> 16), static_cast<unsigned>(code & 0xFFFF));
  return RuntimeErrorLine(std::string_view(text, static_cast<std::size_t>(length)));
}

platform::ProgramEnd RuntimeErrorEnd(int error, Location location) {
  int number = ErrorNumber(error) & 0xFF;
  return platform::ProgramEnd{number, RuntimeErrorLineFor(number, location)};
}

void StopOnIoError(int error, Location location) {
  throw RuntimeErrorEnd(error, location);
}

}  // namespace driver
