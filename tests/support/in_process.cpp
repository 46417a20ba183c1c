#include "tests/support/in_process.h"

#include <stdio.h>
#include <unistd.h>

#include "driver/program.h"
#include "platform/faults.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "tests/support/this_profile.h"

namespace testing_support {

InProcessResult RunInProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::uint8_t>& keys, bool with_plain_text) {
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  platform::keyboard::UseScript(keys);
  platform::signals::Clear();
  driver::RunOptions options;
  options.stdout_fd = -1;  // the line is taken from the result instead
  FILE* plain = nullptr;
  if (with_plain_text) {
    plain = ::tmpfile();
    options.screen = platform::console::Output::kPlainText;
    options.plain_text_fd = ::fileno(plain);
  }
  InProcessResult result;
  driver::RunResult run =
      driver::RunProgram(ThisProfile(), platform::Arguments(argv.data(), argv.size()), options);
  result.exit_code = run.exit_code;
  result.screen = platform::console::Model();
  result.runtime_error_line = std::string(run.runtime_error_line.view());
  result.settings = run.settings;
  result.image = run.image;
  if (plain != nullptr) {
    ::rewind(plain);
    char buffer[4096];
    std::size_t count;
    while ((count = ::fread(buffer, 1, sizeof buffer, plain)) > 0)
      result.plain_text.append(buffer, count);
    ::fclose(plain);
  }
  platform::keyboard::UseTerminal();
  return result;
}

}  // namespace testing_support
