#include "driver/halt.h"

#include <cerrno>
#include <cstdio>

#include "patchfile/reader.h"
#include "platform/console/console.h"
#include "platform/files/files.h"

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
  Unguarded(console::Write("\n\r"));
  Unguarded(console::Write("Error detected \a"));
  platform::FixedText<100> message(entry.message);
  if (!entry.shows_line) message.Append(shown.view());
  Unguarded(console::Write(message.view()));
  if (entry.shows_line) {
    Unguarded(console::Write(" in the following line:"));
    Unguarded(console::EndLine());
    // No password character reaches the screen, whatever the error.
    patchfile::MaskPassword(shown);
    Unguarded(console::Write("\n\r"));
    Unguarded(console::Write(shown.view()));
    Unguarded(console::EndLine());
  }
  Unguarded(console::Write("\n\n\rProgram haltet"));
  Unguarded(console::EndLine());
  EndProgram(entry.exit_code);
}

int ErrorNumber(int error) {
  return platform::files::RuntimeErrorNumber(error);
}

RuntimeErrorLine RuntimeErrorLineFor(int number, Location location) {
  auto code = static_cast<std::uint32_t>(location);
  char text[64];
  int length =
      std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number,
                    static_cast<unsigned>(code >> 16), static_cast<unsigned>(code & 0xFFFF));
  return RuntimeErrorLine(std::string_view(text, static_cast<std::size_t>(length)));
}

ProgramEnd RuntimeErrorEnd(int error, Location location) {
  int number = ErrorNumber(error) & 0xFF;
  return ProgramEnd{number, RuntimeErrorLineFor(number, location)};
}

void StopOnIoError(int error, Location location) {
  throw RuntimeErrorEnd(error, location);
}

}  // namespace driver
