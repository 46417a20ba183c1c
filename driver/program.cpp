#include "driver/program.h"

#include "driver/halt.h"
#include "driver/modes.h"
#include "driver/state.h"

namespace driver {

RunResult RunProgram(const profiles::FirmwareProfile& profile, platform::Arguments arguments,
                     const RunOptions& options) {
  RunResult result;
  Run run{.profile = profile, .state = {}, .image = result.image, .settings = result.settings};
  run.state.Arguments = arguments;
  try {
    platform::console::Prepare(options.screen, options.plain_text_fd, options.stream_fd);
    StartMode(run);
    LoadImage(run);
    run.settings = image::StartSettings(run.image, profile);
    if (run.state.AutoMode) {
      AutomaticRun(run);
    } else {
      InteractiveLoop(run);
    }
    // A signal that came during the last save is still answered.
    ActOnSignals();
  } catch (const ProgramEnd& end) {
    result.exit_code = end.exit_code;
    result.runtime_error_line = end.standard_output_line;
  }
  // Whatever ended the run: the renames of the finished outputs are made
  // durable (an unfinished one goes with the run's state, never reaching its
  // name), and the terminal is restored before the "Runtime error " line is
  // written.
  platform::files::Release(run.state.PatchFile);
  if (int error = platform::files::SyncDirectories(); error != 0 && result.exit_code == 0) {
    ProgramEnd end = RuntimeErrorEnd(error, Location::kOutputClose);
    result.exit_code = end.exit_code;
    result.runtime_error_line = end.standard_output_line;
  }
  platform::console::Finish();
  if (options.stdout_fd >= 0) {
    (void)platform::io::WriteAll(options.stdout_fd, result.runtime_error_line.view());
  }
  return result;
}

}  // namespace driver
