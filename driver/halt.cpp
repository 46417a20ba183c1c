#include "driver/halt.h"

#include <cerrno>
#include <cstdio>

#include "driver/state.h"
#include "platform/console.h"
#include "platform/fixed_text.h"
#include "platform/process.h"

namespace driver {
namespace {

namespace console = platform::console;

platform::FixedText<64> runtime_error_line;

std::string_view MessageFor(char code) {
  switch (code) {
    case kErrorParamNumber:
      return "number after 'PA'is wrong";
    case kErrorValue:
      return "something wrong with the value after '='";
    case kErrorRange:
      return "value out of range";
    case kErrorPassword:
      return "in Patch-File";
    default:
      return "with reading ";
  }
}

}  // namespace

void ReportError(char code, std::string_view text) {
  platform::FixedText<255> shown(text);
  if (!State.AutoMode) {
    // The block's first line goes over the status line above the cursor.
    int line = console::CurrentLine();
    if (line > 2) console::MoveTo(1, line - 2);
  }
  // The writes of the error block are not guarded: should one fail, the
  // program still ends with the error's exit code.
  (void)console::Write("\n\r");
  (void)console::Write("Error detected \a");
  platform::FixedText<100> message(MessageFor(code));
  if (code == kErrorImageFile) message.Append(shown.view());
  (void)console::Write(message.view());
  if (static_cast<unsigned char>(code) > '2') {
    (void)console::Write(" in the following line:");
    (void)console::EndLine();
    // No password character reaches the screen, whatever the error: after
    // every "PWRD" and its separator the rest of the line is shown as "*",
    // as a faulty PWRD line is.
    std::size_t password = shown.view().find("PWRD");
    if (password != std::string_view::npos) {
      for (std::size_t i = password + 5; i < shown.size(); ++i) shown[i] = '*';
    }
    (void)console::Write("\n\r");
    (void)console::Write(shown.view());
    (void)console::EndLine();
  }
  (void)console::Write("\n\n\rProgram haltet");
  (void)console::EndLine();
  // An image file that cannot be opened must not read as success.
  platform::EndProgram(code == kErrorImageFile ? kExitNoInput : static_cast<unsigned char>(code));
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

void StopOnIoError(int error, Location location) {
  int number = ErrorNumber(error) & 0xFF;
  auto code = static_cast<std::uint32_t>(location);
  char text[64];
  int length =
      std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number,
                    static_cast<unsigned>(code >> 16), static_cast<unsigned>(code & 0xFFFF));
  runtime_error_line.Assign(std::string_view(text, static_cast<std::size_t>(length)));
  platform::EndProgram(number);
}

std::string_view PendingRuntimeErrorLine() {
  return runtime_error_line.view();
}
void ClearRuntimeErrorLine() {
  runtime_error_line.Clear();
}

}  // namespace driver
