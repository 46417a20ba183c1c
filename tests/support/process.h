// Runs a built program as a process, the way a user or cron would: in a
// directory of the test's choosing, with no controlling terminal and no
// standard input, standard output and standard error captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exit_code = -1;  // 128 + the signal when it was killed
  std::string out;     // standard output
  std::string err;     // standard error: the screen, without a terminal
};

ProcessResult RunProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory);

// The built programs.
std::filesystem::path ProgramI();
std::filesystem::path ProgramE();

}  // namespace testing_support
