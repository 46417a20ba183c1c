// The spine of the program: start-up, the banner, the steps of a cycle with
// their progress lines, and the two cycles.
#pragma once

#include "driver/state.h"
#include "profiles/firmware_profile.h"

namespace driver {

// Chooses the mode from the number of arguments and shows its start-up text.
void StartMode(Run& run);
// Clears the screen, shows the banner on line 1 and puts the cursor at
// column 1 of line 24.
void ShowBanner(const profiles::FirmwareProfile& profile);

// Loads the default image file of the release and checks its signon; ends
// the program when either fails.
void LoadImage(Run& run);
// Reads the open PatchFile into the settings; a faulty line ends the program
// with the error block.
void ReadPatchFile(Run& run);
// Writes the image to the open OutputFile.
void SaveImage(Run& run);

// The endless cycle of interactive mode.
[[noreturn]] void InteractiveLoop(Run& run);
// Processes the (patch control file, output file) argument pairs.
void AutomaticRun(Run& run);

}  // namespace driver
