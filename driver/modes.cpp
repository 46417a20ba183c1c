#include "driver/modes.h"

#include <cerrno>
#include <string_view>

#include "driver/halt.h"
#include "driver/prompt.h"
#include "driver/state.h"
#include "image/firmware_image.h"
#include "patchfile/reader.h"
#include "patchfile/summary.h"
#include "platform/console.h"
#include "platform/files.h"
#include "profiles/firmware_profile.h"

namespace driver {

ProgramState State;

namespace {

namespace console = platform::console;
namespace files = platform::files;

constexpr std::string_view kAutomaticText = "in Automatic-Work ....pse wait ...";

std::string_view Argument(std::size_t number) {
  return State.Arguments[number - 1];
}

// One line naming a file that could not be opened and the reason (the
// system's, or the file layer's own); then the end of the program. An open
// that a signal interrupted ends the program as that signal does.
[[noreturn]] void RefuseFile(std::string_view what, std::string_view name, int error, int exit) {
  if (error == EINTR) console::ActOnSignals();
  (void)console::Write(what);
  (void)console::Write(name);
  (void)console::Write(": ");
  (void)console::Write(files::ErrorText(error));
  (void)console::EndLine();
  platform::EndProgram(exit);
}

// A longer argument would be cut to the name of another file, so that two
// outputs could collapse into one: it is refused before anything is done.
void RefuseLongArguments(std::size_t pairs) {
  for (std::size_t number = 1; number <= 2 * pairs; ++number) {
    std::string_view argument = Argument(number);
    if (argument.size() <= kFileNameCapacity) continue;
    (void)console::Write("file name longer than 13 characters: ");
    (void)console::Write(argument);
    (void)console::EndLine();
    platform::EndProgram(kExitUsage);
  }
}

}  // namespace

void ShowBanner() {
  console::Clear();
  console::HighIntensity();
  (void)console::Write(profiles::ActiveProfile().banner);
  (void)console::EndLine();
  console::NormalIntensity();
  console::MoveTo(1, 24);
}

void StartMode() {
  if (State.Arguments.size() < 2) {
    ShowBanner();
    return;
  }
  State.AutoMode = true;
  (void)console::EndLine();
  console::HighIntensity();
  (void)console::Write(profiles::ActiveProfile().banner);
  (void)console::EndLine();
  console::LowIntensity();
  (void)console::Write("\n");
  (void)console::Write(kAutomaticText);
  (void)console::Write("\n");
  (void)console::EndLine();
  // Normal intensity is not restored: the rest of the run is low intensity.
}

void ClearStatusLines() {
  if (State.AutoMode) return;
  console::MoveTo(1, 25);
  console::ClearLineEnd();
  console::MoveTo(1, 24);
  console::ClearLineEnd();
}

void InteractiveLoop() {
  for (;;) {
    PromptFileName(32, 24, kPatchFilePrompt, FileKind::kPatchControlFile);
    patchfile::ReadPatchFile();
    patchfile::ShowSummary();
    image::ApplySettings();
    PromptFileName(39, 24, kOutputFilePrompt, FileKind::kOutputFile);
    image::SaveImage();
    ShowBanner();
  }
}

void AutomaticRun() {
  std::size_t count = State.Arguments.size();
  RefuseLongArguments(count / 2);
  do {
    State.CurrentFileName.Assign(Argument(++State.ArgIndex));
    if (int error = files::OpenRead(State.CurrentFileName.view(), State.PatchFile); error != 0) {
      RefuseFile("cannot open ", State.CurrentFileName.view(), error, kExitNoInput);
    }
    patchfile::ReadPatchFile();
    image::ApplySettings();
    State.CurrentFileName.Assign(Argument(++State.ArgIndex));
    if (State.CurrentFileName.view().find('.') == std::string_view::npos) {
      State.CurrentFileName.Append(".bin");
    }
    if (int error = files::Create(State.CurrentFileName.view(), State.OutputFile); error != 0) {
      RefuseFile("cannot create ", State.CurrentFileName.view(), error, kExitCantCreate);
    }
    image::SaveImage();
  } while (State.ArgIndex + 2 <= count);
}

}  // namespace driver
