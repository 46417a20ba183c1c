// A key sequence typed at the patch control file question, in a directory
// without files, so that every name typed is refused with the bell and the
// question asked again; the run ends at an empty answer (exit 0) or when the
// keys run out (Ctrl-Break, exit 255).
//
// The line editor is followed here a second way, key by key: the name it
// keeps, the bells it rings and the field as the screen shows it. Whatever
// the keys, the cursor stays on the screen.
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/end.h"
#include "driver/prompt.h"
#include "driver/state.h"
#include "fuzz/harness.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/process/signals.h"
#include "platform/process/system_calls.h"

namespace {

using fuzzing::Require;

constexpr int kFieldColumn = 32;

bool Accepted(std::uint8_t key) {
  static const std::string accepted = "!#$%&'()-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_\r\b";
  return accepted.find(static_cast<char>(key)) != std::string::npos;
}

struct Expected {
  int exit_code = 255;
  unsigned long bells = 0;
  std::string name;   // what the field holds when the keys ran out
  std::string field;  // line 24 from the field's column, as shown
  int column = kFieldColumn;
  bool wrapped = false;  // the echo ran past column 80: the field is not compared
};

Expected Follow(const std::uint8_t* keys, std::size_t count) {
  Expected e;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t key = keys[i];
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 32);
    if (!Accepted(key)) {
      ++e.bells;
    } else if (key == '\b') {
      if (e.name.empty()) {
        ++e.bells;
      } else {
        e.name.pop_back();
        if (e.column > 1) --e.column;
        if (!e.wrapped) e.field[static_cast<std::size_t>(e.column - kFieldColumn)] = ' ';
      }
    } else if (key == '\r') {
      if (e.name.size() < 13) e.name.push_back('\r');
      e.name.pop_back();
      if (e.name.empty()) {
        e.exit_code = 0;
        return e;
      }
      ++e.bells;  // the name is refused: the question again, from the start
      e = Expected{.bells = e.bells};
    } else {
      if (e.name.size() < 13) e.name.push_back(static_cast<char>(key));
      if (e.column == 80) e.wrapped = true;
      if (!e.wrapped) {
        std::size_t at = static_cast<std::size_t>(e.column - kFieldColumn);
        if (e.field.size() <= at) e.field.resize(at + 1, ' ');
        e.field[at] = static_cast<char>(key);
        ++e.column;
      }
    }
  }
  return e;
}

std::string FieldOnScreen(std::size_t width) {
  std::string shown;
  for (std::size_t i = 0; i < width; ++i) {
    const platform::Cell& cell =
        platform::CellAt(platform::console::Model(), kFieldColumn + static_cast<int>(i), 24);
    shown.push_back(static_cast<char>(cell.character));
  }
  return shown;
}

// When the keys run out, the user presses Ctrl-C.
int key_descriptor = -1;
ssize_t ReadKeys(int descriptor, void* buffer, std::size_t size) {
  ssize_t count = platform::sys::System().read(descriptor, buffer, size);
  if (count != 0 || descriptor != key_descriptor) return count;
  platform::signals::Raise(SIGINT);
  errno = EINTR;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::EnterWorkDirectory();
  Expected expected = Follow(data, size);

  platform::signals::Clear();
  platform::console::Prepare(platform::console::Output::kModelOnly);
  // The keys come from a file, one code per byte.
  static FILE* keys = ::tmpfile();
  Require(keys != nullptr && ::ftruncate(::fileno(keys), 0) == 0 &&
              ::pwrite(::fileno(keys), data, size, 0) == static_cast<ssize_t>(size) &&
              ::lseek(::fileno(keys), 0, SEEK_SET) == 0,
          "the keys can be written");
  platform::keyboard::UseScript(::fileno(keys));
  key_descriptor = ::fileno(keys);
  platform::sys::calls.read = ReadKeys;
  static driver::ProgramState state;
  state.AutoMode = false;
  int exit_code = -1;
  try {
    driver::PromptFileName(state, kFieldColumn, 24, driver::kPatchFilePrompt,
                           driver::FileKind::kPatchControlFile);
    // An existing file was found after all (a name climbing out with "..").
    platform::files::Release(state.PatchFile);
    return 0;
  } catch (const driver::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  platform::keyboard::UseTerminal();
  const platform::Screen& screen = platform::console::Model();
  Require(screen.column >= 1 && screen.column <= 80 && screen.line >= 1 && screen.line <= 25,
          "the cursor stays on the screen");
  Require(exit_code == expected.exit_code, "the run ends as the keys say");
  Require(screen.bells == expected.bells, "the bell rings once for every refused key");
  if (exit_code != 255) return 0;
  Require(state.CurrentFileName.view() == expected.name, "the field keeps the name typed");
  if (!expected.wrapped && expected.column <= 78) {
    // Ctrl-Break writes its caret and C at the cursor (and would scroll the
    // screen if they reached column 80).
    std::string field = expected.field;
    std::size_t at = static_cast<std::size_t>(expected.column - kFieldColumn);
    if (field.size() < at + 2) field.resize(at + 2, ' ');
    field.replace(at, 2, "^C");
    Require(FieldOnScreen(field.size()) == field, "the field shows the keys as typed and erased");
  }
  return 0;
}
