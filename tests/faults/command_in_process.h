// parmpatch's entry run inside the test process, its standard error on a
// descriptor of the test's: for faults that only an in-process run can
// inject, and for what one run leaves to the next in the same process.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "command/entry.h"

// Runs parmpatch with the arguments; returns its exit code.
inline int RunCommandInProcess(const std::vector<std::string>& arguments, int standard_error) {
  std::vector<std::string> words{"parmpatch"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(standard_error, STDERR_FILENO);
  int exit_code = command::ProgramMain(static_cast<int>(words.size()), argv.data());
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  return exit_code;
}
