#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace testing_support {

pid_t StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory, int out_fd, int err_fd, int as_user) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();  // no controlling terminal
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (as_user >= 0) {
      auto id = static_cast<uid_t>(as_user);
      if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(125);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

int ExitCodeOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

ProcessResult RunProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, int as_user) {
  FILE* out = ::tmpfile();
  FILE* err = ::tmpfile();
  pid_t child = StartProcess(program, arguments, directory, ::fileno(out), ::fileno(err), as_user);
  int status = 0;
  ::waitpid(child, &status, 0);
  ProcessResult result;
  result.exit_code = ExitCodeOf(status);
  auto slurp = [](FILE* file) {
    std::string text;
    ::rewind(file);
    char buffer[4096];
    std::size_t count;
    while ((count = ::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
    ::fclose(file);
    return text;
  };
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

std::filesystem::path ProgramI() {
  return PARMPATCH_I_BINARY;
}
std::filesystem::path ProgramE() {
  return PARMPATCH_E_BINARY;
}
std::filesystem::path ProgramDump() {
  return PARMDUMP_BINARY;
}

}  // namespace testing_support
