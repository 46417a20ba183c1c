// The spine of the program: start-up, the banner, the status area and the two
// cycles.
#pragma once

namespace driver {

// Chooses the mode from the number of arguments and shows its start-up text.
void StartMode();
// Clears the screen, shows the banner on line 1 and puts the cursor at
// column 1 of line 24.
void ShowBanner();
// Interactive mode: clears lines 25 and 24 and leaves the cursor at column 1
// of line 24. Automatic mode: does nothing.
void ClearStatusLines();
// The endless cycle of interactive mode.
[[noreturn]] void InteractiveLoop();
// Processes the (patch control file, output file) argument pairs.
void AutomaticRun();

}  // namespace driver
