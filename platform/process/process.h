// The process: its command line, and what it sets up before the run.
#pragma once

#include <span>

namespace platform {

// The command line: the arguments after the program's own name.
using Arguments = std::span<const char* const>;

// Whether the programs are built for Windows, whose names and manual differ
// from Linux's: the programs' help texts say which they take and where to
// read more (the zip's README.txt there, the manual pages here).
#if defined(_WIN32)
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

}  // namespace platform

namespace platform {

// No core file may hold what passes through memory (the node's password),
// and no other process of the user may read it (as ssh-agent does).
void MakeUndumpable();
// The command line as the programs read it, in place of main's: on Windows
// it is taken again from the system's UTF-16 command line and given as UTF-8,
// as a Linux shell gives it (the C library's arguments are in the ANSI code
// page, which turns every other character into "?"). Elsewhere it is left.
void TakeSystemArguments(int& argc, char**& argv);
// A standard descriptor that the caller closed is opened on /dev/null, so
// that no file the program opens can take its number and receive screen text;
// what an earlier run in this process learnt of them (io.h) is forgotten.
void OpenClosedStandardDescriptors();

}  // namespace platform
