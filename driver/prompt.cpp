#include "driver/prompt.h"

#include <cerrno>

#include "driver/halt.h"
#include "driver/status_area.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/files/files.h"
#include "platform/text/ascii.h"

namespace driver {
namespace {

namespace console = platform::console;

void Show(std::string_view text) {
  Guard(console::Write(text), Location::kPromptWrite);
}
void Bell() {
  Show("\a");
}

// Reads the name key by key until Enter; the typed keys are echoed, at most
// 13 of them (Enter included) are kept.
void ReadName(FileName& name) {
  name.Clear();
  for (;;) {
    // Drawn here, before the key read draws too, so that a failed drawing
    // counts as a failed prompt write and not as a failed key read.
    Guard(console::Flush(), Location::kPromptWrite);
    std::uint8_t key = 0;
    Guard(platform::keyboard::ReadKey(key), Location::kKeyRead);
    key = platform::UpperCase(key);
    if (!IsAcceptedKey(key)) {
      Bell();
      continue;
    }
    if (key == kBackspaceKey) {
      if (name.empty()) {
        Bell();
      } else {
        Show("\b \b");
        name.RemoveLast();
      }
      continue;
    }
    char echoed = static_cast<char>(key);
    Show(std::string_view(&echoed, 1));
    name.Append(echoed);  // kept only while there is room
    if (key == kEnterKey) return;
  }
}

int OpenFile(ProgramState& state, FileKind kind) {
  std::string_view name = state.CurrentFileName.view();
  // The name typed and the line end after it are on the terminal before an
  // open that may wait (a pipe, a slow disk).
  Guard(console::Flush(), Location::kPromptWrite);
  if (kind == FileKind::kPatchControlFile) return platform::files::OpenRead(name, state.PatchFile);
  return platform::files::Create(name, state.OutputFile);
}

}  // namespace

void PromptFileName(ProgramState& state, int column, int line, std::string_view prompt,
                    FileKind kind) {
  for (;;) {
    ClearStatusLines(state);
    Show(prompt);
    console::MoveTo(column, line);
    ReadName(state.CurrentFileName);
    Guard(console::EndLine(), Location::kPromptWrite);
    // The last character is the Enter itself, or the 13th of a long name.
    state.CurrentFileName.RemoveLast();
    if (state.CurrentFileName.empty()) EndProgram(0);
    if (kind == FileKind::kOutputFile &&
        state.CurrentFileName.view().find('.') == std::string_view::npos) {
      state.CurrentFileName.Append(".BIN");
    }
    int error = OpenFile(state, kind);
    if (error == 0) return;
    // Interrupted by a signal: it ends the program; any other failure asks
    // again.
    if (error == EINTR) ActOnSignals();
    Bell();
  }
}

}  // namespace driver
