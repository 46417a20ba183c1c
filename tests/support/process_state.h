// What /proc tells a test of a running process: its state, what it has read
// and written, its signal masks, the files it has open.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testing_support {

// The state letter of /proc/PID/stat (S sleeping, T stopped, Z ended), or 0.
char ProcessState(pid_t pid);

// One count of /proc/PID/io ("rchar:" the bytes read in all, "wchar:" the
// bytes written), or -1.
long long IoCount(pid_t pid, const std::string& key);

// One field of /proc/PID/status ("SigCgt"), after its colon; empty if none.
std::string StatusField(pid_t pid, const std::string& field);

// The process has the file open.
bool HasOpen(pid_t pid, const std::filesystem::path& file);

// Why this user cannot watch what a program does through /proc, or empty
// when it can. The programs make themselves not dumpable, and the /proc
// files of such a process (io, fd, mem) then belong to root: a user without
// CAP_SYS_PTRACE, as in a sysop's own package build, can read none of them.
std::string WhyAProgramsProcFilesAreHidden();
// In a test that watches a program through /proc: skips it, saying why, when
// this user cannot.
#define SKIP_IF_PROC_FILES_ARE_HIDDEN()                                                 \
  if (auto hidden = testing_support::WhyAProgramsProcFilesAreHidden(); !hidden.empty()) \
  GTEST_SKIP() << hidden

}  // namespace testing_support
