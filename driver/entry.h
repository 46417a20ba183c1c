// The entry of a patcher: chooses where the screen goes from the terminal,
// then runs the program for the release it is built for.
#pragma once

#include "profiles/firmware_profile.h"

namespace driver {

int ProgramMain(int argc, char** argv, const profiles::FirmwareProfile& profile);

}  // namespace driver
