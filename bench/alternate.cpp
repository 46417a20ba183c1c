// Runs commands in turn, many rounds, and reports each command's median wall
// time: a small timer for commands that take a millisecond or two, where a
// shell's own start would blur the figures.
//
//   alternate ROUNDS WARMUP -- NAME PROGRAM [ARG...] [-- NAME PROGRAM [ARG...]]...
//
// Each round runs every command once. The order turns from round to round
// (ABC, BCA, CAB, ...), so that no command always follows the same one and a
// drift of the machine touches all alike. WARMUP rounds run first and are not
// counted. Each command runs in the current directory in a new session (no
// controlling terminal), with standard input, output and error on /dev/null;
// a command that does not exit with 0 ends the measurement.
//
// An argument that holds @N is a new name in every run: @N becomes the run's
// number, and the file of that name is removed after the run, outside the
// time (for outputs that must not exist yet when a run starts).
//
// Prints one line per command: NAME, then the median, the first and third
// quartile, the minimum and the maximum, in microseconds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string name;
  std::vector<char*> argv;  // ends with nullptr
  std::vector<double> microseconds;
};

constexpr std::string_view kRunNumber = "@N";

// The command's words for run number run: @N replaced.
std::vector<std::string> WordsOfRun(const Command& command, int run) {
  std::vector<std::string> words;
  for (char* word : command.argv) {
    if (word == nullptr) break;
    std::string text = word;
    for (std::size_t at; (at = text.find(kRunNumber)) != std::string::npos;) {
      text.replace(at, kRunNumber.size(), std::to_string(run));
    }
    words.push_back(text);
  }
  return words;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Runs the command once; returns its wall time in microseconds.
double RunOnce(const Command& command, int run) {
  std::vector<std::string> words = WordsOfRun(command, run);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  double start = Now();
  pid_t child = 0;
  int error =
      posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  int status = 0;
  if (error == 0) {
    while (waitpid(child, &status, 0) < 0) {
    }
  }
  double end = Now();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    std::fprintf(stderr, "alternate: cannot start %s: %s\n", command.argv[0], std::strerror(error));
    std::exit(1);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "alternate: %s did not exit with 0 (status %d)\n", command.name.c_str(),
                 status);
    std::exit(1);
  }
  for (std::size_t i = 0; command.argv[i] != nullptr; ++i) {
    if (std::string_view(command.argv[i]).find(kRunNumber) != std::string_view::npos) {
      unlink(words[i].c_str());
    }
  }
  return end - start;
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  double at = q * static_cast<double>(values.size() - 1);
  auto low = static_cast<std::size_t>(at);
  std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: alternate ROUNDS WARMUP -- NAME PROGRAM [ARG...] [-- ...]...\n");
    return 64;
  }
  int rounds = std::atoi(argv[1]);
  int warmup = std::atoi(argv[2]);
  std::vector<Command> commands;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) continue;
    if (i == 4 || std::strcmp(argv[i - 1], "--") == 0) {
      commands.push_back(Command{argv[i], {}, {}});
      continue;
    }
    commands.back().argv.push_back(argv[i]);
  }
  for (Command& command : commands) {
    if (command.argv.empty()) {
      std::fprintf(stderr, "alternate: %s has no program\n", command.name.c_str());
      return 64;
    }
    command.argv.push_back(nullptr);
  }
  std::size_t count = commands.size();
  for (int round = 0; round < warmup + rounds; ++round) {
    for (std::size_t k = 0; k < count; ++k) {
      Command& command = commands[(static_cast<std::size_t>(round) + k) % count];
      double took = RunOnce(command, round);
      if (round >= warmup) command.microseconds.push_back(took);
    }
  }
  for (const Command& command : commands) {
    std::printf("%s %.1f %.1f %.1f %.1f %.1f\n", command.name.c_str(),
                Quantile(command.microseconds, 0.5), Quantile(command.microseconds, 0.25),
                Quantile(command.microseconds, 0.75),
                *std::min_element(command.microseconds.begin(), command.microseconds.end()),
                *std::max_element(command.microseconds.begin(), command.microseconds.end()));
  }
  return 0;
}
