#include "tests/support/in_process.h"

#include <stdio.h>
#include <unistd.h>

#include "driver/program.h"
#include "platform/console/keyboard.h"
#include "platform/process/signals.h"
#include "tests/support/system_call_faults.h"
#include "verification/this_profile.h"

namespace testing_support {
namespace {

// A file holding the bytes, read from its start.
FILE* FileOf(const std::vector<std::uint8_t>& bytes) {
  // The bytes must leave stdio's buffer and the offset must return to 0, because the keyboard is
  // given only the descriptor. The caller closes the file, which also deletes it.
  FILE* file = ::tmpfile();
  if (!bytes.empty()) (void)::fwrite(bytes.data(), 1, bytes.size(), file);
  ::fflush(file);
  ::rewind(file);
  return file;
}

std::string ContentOf(FILE* file) {
  std::string content;
  ::rewind(file);
  char buffer[4096];
  std::size_t count;
  while ((count = ::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
  return content;
}

}  // namespace

InProcessResult RunInProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::uint8_t>& keys, bool with_plain_text) {
  return RunInProcess(arguments, keys,
                      with_plain_text ? ScreenGoesTo::kPlainText : ScreenGoesTo::kModelOnly);
}

InProcessResult RunInProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::uint8_t>& keys, ScreenGoesTo screen) {
  std::vector<const char*> argv;
  // The pointers lead into the caller's strings. No null pointer ends the list, since the count is
  // passed with it.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // The keys come from a file, one code per byte; when they run out, Ctrl-C
  // is pressed (NoteDescriptors).
  FILE* key_file = FileOf(keys);
  platform::keyboard::UseScript(::fileno(key_file));
  platform::signals::Clear();
  driver::RunOptions options;
  options.stdout_fd = -1;  // the line is taken from the result instead
  FILE* screen_file = nullptr;
  if (screen != ScreenGoesTo::kModelOnly) {
    screen_file = ::tmpfile();
    options.screen = screen == ScreenGoesTo::kPlainText
                         ? platform::console::Output::kPlainText
                         : platform::console::Output::kTerminalStream;
    int descriptor = ::fileno(screen_file);
    (screen == ScreenGoesTo::kPlainText ? options.plain_text_fd : options.stream_fd) = descriptor;
  }
  faults::NoteDescriptors(::fileno(key_file), screen_file ? ::fileno(screen_file) : -1);
  InProcessResult result;
  driver::RunResult run =
      driver::RunProgram(ThisProfile(), platform::Arguments(argv.data(), argv.size()), options);
  // Withdrawn before the files are closed: the system may give the same numbers to other files
  // afterwards.
  faults::NoteDescriptors(-1, -1);
  result.exit_code = run.exit_code;
  result.screen = platform::console::Model();
  result.runtime_error_line = std::string(run.runtime_error_line.view());
  result.settings = run.settings;
  result.image = run.image;
  // With kStream the file is not read back, and plain_text stays empty.
  if (screen == ScreenGoesTo::kPlainText) result.plain_text = ContentOf(screen_file);
  if (screen_file != nullptr) ::fclose(screen_file);
  // The keyboard lets go of the script before the file behind its descriptor is closed.
  platform::keyboard::UseTerminal();
  ::fclose(key_file);
  return result;
}

}  // namespace testing_support
