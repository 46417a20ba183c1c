#include "driver/program.h"

#include "driver/halt.h"
#include "driver/modes.h"
#include "driver/state.h"
#include "image/firmware_image.h"
#include "image/tables.h"

namespace driver {
namespace {

void ResetState(platform::Arguments arguments) {
  platform::files::Release(State.PatchFile);
  platform::files::Abandon(State.OutputFile);
  State.AutoMode = false;
  State.ArgIndex = 0;
  State.CurrentFileName.Clear();
  State.Arguments = arguments;
  ClearRuntimeErrorLine();
}

}  // namespace

int RunProgram(platform::Arguments arguments, const RunOptions& options) {
  ResetState(arguments);
  int exit_code = 0;
  try {
    platform::console::Prepare(options.screen, options.plain_text_fd);
    StartMode();
    image::LoadImage();
    image::InitTables();
    if (State.AutoMode) {
      AutomaticRun();
    } else {
      InteractiveLoop();
    }
    // A signal that came during the last save is still answered.
    platform::console::ActOnSignals();
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  // Whatever ended the run: an unfinished output never reaches its name, and
  // the terminal is restored before the "Runtime error " line is written.
  platform::files::Abandon(State.OutputFile);
  platform::files::Release(State.PatchFile);
  platform::console::Finish();
  (void)platform::files::WriteAll(options.stdout_fd, PendingRuntimeErrorLine());
  return exit_code;
}

}  // namespace driver
