#include "driver/prompt.h"

#include <cerrno>

#include "driver/halt.h"
#include "driver/modes.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace driver {
namespace {

namespace console = platform::console;

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspaceKey = 8;

std::uint8_t UpperCase(std::uint8_t code) {
  return (code >= 'a' && code <= 'z') ? static_cast<std::uint8_t>(code - 'a' + 'A') : code;
}

void Show(std::string_view text) {
  Guard(console::Write(text), Location::kPromptWrite);
}
void Bell() {
  Show("\a");
}

// Reads the name key by key until Enter; the typed keys are echoed, at most
// 13 of them (Enter included) are kept.
void ReadName() {
  State.CurrentFileName.Clear();
  for (;;) {
    // Drawn here, before the key read draws too, so that a failed drawing
    // counts as a failed prompt write and not as a failed key read.
    Guard(console::FlushToTerminal(), Location::kPromptWrite);
    std::uint8_t key = 0;
    Guard(platform::keyboard::ReadKey(key), Location::kKeyRead);
    key = UpperCase(key);
    if (!IsAcceptedKey(key)) {
      Bell();
      continue;
    }
    if (key == kBackspaceKey) {
      if (State.CurrentFileName.empty()) {
        Bell();
      } else {
        Show("\b \b");
        State.CurrentFileName.RemoveLast();
      }
      continue;
    }
    char echoed = static_cast<char>(key);
    Show(std::string_view(&echoed, 1));
    State.CurrentFileName.Append(echoed);  // kept only while there is room
    if (key == kEnter) return;
  }
}

int OpenFile(FileKind kind) {
  std::string_view name = State.CurrentFileName.view();
  if (kind == FileKind::kPatchControlFile) return platform::files::OpenRead(name, State.PatchFile);
  return platform::files::Create(name, State.OutputFile);
}

}  // namespace

bool IsAcceptedKey(std::uint8_t code) {
  return code == 33 || (code >= 35 && code <= 41) || code == 45 || code == 46 ||
         (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || code == 92 || code == 95 ||
         code == kEnter || code == kBackspaceKey;
}

void PromptFileName(int column, int line, std::string_view prompt, FileKind kind) {
  for (;;) {
    ClearStatusLines();
    Show(prompt);
    console::MoveTo(column, line);
    ReadName();
    Guard(console::EndLine(), Location::kPromptWrite);
    // The last character is the Enter itself, or the 13th of a long name.
    State.CurrentFileName.RemoveLast();
    if (State.CurrentFileName.empty()) platform::EndProgram(0);
    if (kind == FileKind::kOutputFile &&
        State.CurrentFileName.view().find('.') == std::string_view::npos) {
      State.CurrentFileName.Append(".BIN");
    }
    int error = OpenFile(kind);
    if (error == 0) return;
    // Interrupted by a signal: it ends the program; any other failure asks
    // again.
    if (error == EINTR) console::ActOnSignals();
    Bell();
  }
}

}  // namespace driver
