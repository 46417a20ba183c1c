// The patch control file: keyword lines and parameter lines that set what is
// written into the image.
#pragma once

#include "platform/files.h"
#include "platform/fixed_text.h"

namespace patchfile {

using Line = platform::FixedText<platform::files::kLineCapacity>;

// The line being examined: at most 100 characters, exactly as read.
extern Line CurrentLine;

// Reads the open PatchFile to its end, stores every value it sets and closes
// it; the first faulty line ends the program through ReportError.
void ReadPatchFile();

// Examines one line as ReadPatchFile does (for tests and the fuzzer).
void ExamineLine(const Line& line);
// True for empty lines and comments: a first character of ";" or outside "!"
// to "Z".
bool IsSkipped(const Line& line);

}  // namespace patchfile
