#include "driver/modes.h"

#include <cerrno>
#include <string_view>

#include "driver/halt.h"
#include "driver/prompt.h"
#include "driver/status_area.h"
#include "image/firmware_image.h"
#include "image/settings.h"
#include "patchfile/reader.h"
#include "patchfile/summary.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/text/quoted_name.h"

namespace driver {
namespace {

namespace console = platform::console;
namespace files = platform::files;

constexpr std::string_view kAutomaticText = "in Automatic-Work ....pse wait ...";

std::string_view Argument(const ProgramState& state, std::size_t number) {
  return state.Arguments[number - 1];
}

// The console as a text that a quoted name is appended to; the first failed
// write is kept.
struct ConsoleText {
  int error = 0;
  void Append(std::string_view text) {
    if (error == 0) error = console::Write(text);
  }
  void Append(char character) { Append(std::string_view(&character, 1)); }
};

// A file name as every message shows it: a name from the command line may
// hold a control character (which a DOS command line never passes: it ends
// the word), and such a name is shown quoted, $'a\nb', so that it cannot
// ring, move the cursor or forge a line of a log. Typed names never need it.
[[nodiscard]] int WriteName(std::string_view name) {
  ConsoleText console_text;
  platform::AppendQuotedName(console_text, name);
  return console_text.error;
}

// One line naming a file that could not be opened and the reason (the
// system's, or the file layer's own); then the end of the program. An open
// that a signal interrupted ends the program as that signal does.
[[noreturn]] void RefuseFile(std::string_view what, std::string_view name, int error, int exit) {
  if (error == EINTR) ActOnSignals();
  Unguarded(console::Write(what));
  Unguarded(WriteName(name));
  Unguarded(console::Write(": "));
  Unguarded(console::Write(files::ErrorText(error)));
  Unguarded(console::EndLine());
  EndProgram(exit);
}

// A longer argument would be cut to the name of another file, so that two
// outputs could collapse into one: it is refused before anything is done.
void RefuseLongArguments(const ProgramState& state, std::string_view program_name,
                         std::size_t pairs) {
  for (std::size_t number = 1; number <= 2 * pairs; ++number) {
    std::string_view argument = Argument(state, number);
    if (argument.size() <= kFileNameCapacity) continue;
    Unguarded(console::Write("file name longer than 13 characters: "));
    Unguarded(WriteName(argument));
    Unguarded(console::EndLine());
    Unguarded(console::Write(kUsageStart));
    Unguarded(console::Write(program_name));
    Unguarded(console::Write(kUsageArguments));
    Unguarded(console::EndLine());
    Unguarded(console::Write(kSeeTheManual));
    Unguarded(console::Write(program_name));
    Unguarded(console::Write(kSeeTheManualEnd));
    Unguarded(console::EndLine());
    EndProgram(kExitUsage);
  }
}

// "reading: " or "saving: " and the current file name, on the status line in
// interactive mode; drawn at once, since the file operation after it may
// take a while.
void ShowProgress(const ProgramState& state, std::string_view what, Location location) {
  ClearStatusLines(state);
  Guard(console::Write(what), location);
  Guard(WriteName(state.CurrentFileName.view()), location);
  Guard(console::EndLine(), location);
  Guard(console::Flush(), location);
}

}  // namespace

void ShowBanner(const profiles::FirmwareProfile& profile) {
  console::Clear();
  console::HighIntensity();
  Unguarded(console::Write(profile.banner));
  Unguarded(console::EndLine());
  console::NormalIntensity();
  console::MoveTo(1, 24);
}

void StartMode(Run& run) {
  if (run.state.Arguments.size() < 2) {
    ShowBanner(run.profile);
    return;
  }
  run.state.AutoMode = true;
  Unguarded(console::EndLine());
  console::HighIntensity();
  Unguarded(console::Write(run.profile.banner));
  Unguarded(console::EndLine());
  console::LowIntensity();
  Unguarded(console::Write("\n"));
  Unguarded(console::Write(kAutomaticText));
  Unguarded(console::Write("\n"));
  Unguarded(console::EndLine());
  // Normal intensity is not restored: the rest of the run is low intensity.
}

void LoadImage(Run& run) {
  std::string_view name = run.profile.default_image_name;
  // The start-up texts are not guarded.
  Unguarded(console::Write("reading: "));
  Unguarded(console::Write(name));
  Unguarded(console::EndLine());
  if (int error = files::OpenRead(name, run.state.PatchFile); error != 0) {
    if (error == EINTR) ActOnSignals();
    ReportError(run.state.AutoMode, ErrorCode::kImageFile, name);
  }
  Guard(image::ReadImage(run.state.PatchFile, run.image));
  if (image::HasSignon(run.image, run.profile.signon)) return;
  Guard(console::Write("Signon '"), Location::kSignonLine);
  Guard(console::Write(run.profile.signon), Location::kSignonLine);
  Guard(console::Write("' not found !"), Location::kSignonLine);
  Guard(console::EndLine(), Location::kSignonLine);
  Guard(console::Flush(), Location::kSignonLine);
  // Not this release: must not read as success.
  EndProgram(kExitDataError);
}

void ReadPatchFile(Run& run) {
  ShowProgress(run.state, "reading: ", Location::kReadingLine);
  patchfile::ReadOutcome outcome =
      patchfile::ReadPatchFile(run.state.PatchFile, run.settings, run.profile);
  Guard(outcome.io_failure);
  if (outcome.fault)
    ReportError(run.state.AutoMode, outcome.fault->code, outcome.fault->line.view());
}

void SaveImage(Run& run) {
  ShowProgress(run.state, "saving: ", Location::kSavingLine);
  Guard(image::WriteImage(run.state.OutputFile, run.image));
}

void InteractiveLoop(Run& run) {
  for (;;) {
    PromptFileName(run.state, 32, 24, kPatchFilePrompt, FileKind::kPatchControlFile);
    ReadPatchFile(run);
    Guard(patchfile::ShowSummary(run.settings, run.profile));
    image::ApplySettings(run.settings, run.profile, run.image);
    PromptFileName(run.state, 39, 24, kOutputFilePrompt, FileKind::kOutputFile);
    SaveImage(run);
    // The user may flash the image while the program waits at its next
    // question: the rename is made durable before it asks.
    Guard(platform::files::SyncDirectories(), Location::kOutputClose);
    ShowBanner(run.profile);
  }
}

void AutomaticRun(Run& run) {
  ProgramState& state = run.state;
  std::size_t count = state.Arguments.size();
  RefuseLongArguments(state, run.profile.program_name, count / 2);
  do {
    state.CurrentFileName.Assign(Argument(state, ++state.ArgIndex));
    if (int error = files::OpenRead(state.CurrentFileName.view(), state.PatchFile); error != 0) {
      RefuseFile("cannot open ", state.CurrentFileName.view(), error, kExitNoInput);
    }
    ReadPatchFile(run);
    image::ApplySettings(run.settings, run.profile, run.image);
    state.CurrentFileName.Assign(Argument(state, ++state.ArgIndex));
    if (state.CurrentFileName.view().find('.') == std::string_view::npos) {
      state.CurrentFileName.Append(".bin");
    }
    if (int error = files::Create(state.CurrentFileName.view(), state.OutputFile); error != 0) {
      RefuseFile("cannot create ", state.CurrentFileName.view(), error, kExitCantCreate);
    }
    if (state.ArgIndex + 2 > count) files::EndLookups();  // the last output is created
    SaveImage(run);
  } while (state.ArgIndex + 2 <= count);
}

}  // namespace driver
