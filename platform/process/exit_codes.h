// The exit codes of the programs, in one table: the parmpatch command's
// --help, its manual page and the README are written from it, and the
// patchers take the codes they share with it from here (the sysexits.h
// numbers). Each row: the code, and what it means for the parmpatch command.
#pragma once

#include <array>
#include <string_view>

namespace platform::exit_codes {

inline constexpr int kSuccess = 0;
inline constexpr int kFindings = 1;       // diff: a setting differs; check: a finding
inline constexpr int kUsage = 64;         // EX_USAGE
inline constexpr int kDataError = 65;     // EX_DATAERR
inline constexpr int kNoInput = 66;       // EX_NOINPUT
inline constexpr int kCannotCreate = 73;  // EX_CANTCREAT
inline constexpr int kIoError = 74;       // EX_IOERR
inline constexpr int kSignalBase = 128;   // ended by signal n: 128 + n
// Ctrl-C (Ctrl-Break) ends a patcher with 255, as under DOS, and parmpatch
// edit's screen as it ends a patcher.
inline constexpr int kBreak = 255;

struct ExitCode {
  std::string_view code;  // as the table shows it ("128+n")
  std::string_view meaning;
};

inline constexpr std::array<ExitCode, 8> kTable{{
    {"0", "success; diff: no setting differs; check: no finding"},
    {"1", "diff: a setting differs; check: a finding"},
    {"64",
     "wrong usage: an unknown option, a missing or surplus argument, no --bank for a file of two "
     "banks"},
    {"65",
     "data error: not a known firmware image (apply: or not of 32768 bytes), or a patch "
     "control file that a patcher would refuse (apply: or with a finding)"},
    {"66", "an input file cannot be opened or read"},
    {"73", "an output file cannot be created"},
    {"74", "an output cannot be written (standard output, an output file)"},
    {"128+n", "ended by signal n (Ctrl-C: 130; on the edit screen 255, as in the patchers)"},
}};

}  // namespace platform::exit_codes
