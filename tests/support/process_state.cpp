/*
 * Reads the text under /proc/PID afresh on each call and picks one value out of it; no state is
 * kept between calls. A file that cannot be opened reads as empty and ends in the function's own
 * "nothing" value.
 */
#include "tests/support/process_state.h"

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

}  // namespace testing_support
