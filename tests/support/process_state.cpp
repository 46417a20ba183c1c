#include "tests/support/process_state.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace testing_support {

char ProcessState(pid_t pid) {
  // "PID (NAME) STATE ...": the name may hold blanks and parentheses.
  std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the name hold no parenthesis, so the last one ends it: in "7 (a) b) S 1" it
  // is at index 7 and the state at 9.
  std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

long long IoCount(pid_t pid, const std::string& key) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string name; io >> name;) {
    long long value = -1;
    io >> value;
    if (name == key) return value;
  }
  return -1;
}

std::string StatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The value still begins with the tab that /proc puts after the colon.
    if (line.starts_with(field + ":")) return line.substr(field.size() + 1);
  }
  return {};
}

bool HasOpen(pid_t pid, const std::filesystem::path& file) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    // The link holds the resolved absolute path, so a relative path never matches.
    if (std::filesystem::read_symlink(entry.path(), error) == file) return true;
  }
  return false;
}

namespace {

std::string ProbeProcFiles() {
  // A child made not dumpable as the programs make themselves: it says so
  // through one pipe and waits on the other, which closing ends.
  int ready[2];
  int hold[2];
  if (::pipe(ready) != 0) return "no pipe for the probe";
  if (::pipe(hold) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return "no pipe for the probe";
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    char byte = ::prctl(PR_SET_DUMPABLE, 0) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(hold[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  char byte = 0;
  bool made = child > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'y';
  bool seen = made && std::ifstream("/proc/" + std::to_string(child) + "/io").good();
  ::close(ready[0]);
  ::close(hold[1]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  if (!made) return "the probe could not make itself not dumpable";
  return seen ? std::string()
              : "the /proc files of a program that is not dumpable belong to root; this user "
                "lacks CAP_SYS_PTRACE and cannot see its reads, writes and open files";
}

}  // namespace

std::string WhyAProgramsProcFilesAreHidden() {
  // The answer holds for the whole test program: the probe runs once.
  static const std::string why = ProbeProcFiles();
  return why;
}

}  // namespace testing_support
