// Any words as parmpatch's command line (the input split at its zero bytes):
// the parser never throws and never runs anything; it either picks a
// subcommand, or answers --help or --version on standard output with exit
// code 0, or names the problem on standard error with exit code 64.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command/entry.h"
#include "command/run.h"
#include "fuzz/harness.h"

using fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"parmpatch"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 16; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  static command::Run run;  // a file buffer: kept off the stack
  run.action = nullptr;
  command::ParsedLine parsed =
      command::ReadCommandLine(run, static_cast<int>(words.size()), argv.data());
  if (parsed.run) {
    Require(run.action != nullptr, "a picked subcommand has an action");
    Require(parsed.out.empty() && parsed.err.empty(), "nothing is said before it runs");
    return 0;
  }
  Require(run.action == nullptr, "no action without a subcommand to run");
  if (parsed.exit_code == 0) {
    Require(parsed.err.empty(), "help and version say nothing on standard error");
    Require(parsed.out.starts_with("Usage: parmpatch") ||
                parsed.out.starts_with("parmpatch (parmpatch) "),
            "help or version");
    return 0;
  }
  Require(parsed.exit_code == 64, "a refused command line exits 64");
  Require(parsed.out.empty(), "a refusal writes nothing on standard output");
  Require(parsed.err.starts_with("parmpatch: ") &&
              parsed.err.ends_with("parmpatch: try 'parmpatch --help' for "
                                   "more information\n"),
          "the problem, then where to read more");
  return 0;
}
