// parmpatch builds the parser of one subcommand only when the line needs no
// other, and of it only the options that the line may name: every line must
// be answered exactly as the whole parser answers it (help, version,
// refusals and the subcommand picked).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "command/entry.h"
#include "command/run.h"

namespace {

using command::Building;

struct Answer {
  command::ParsedLine parsed;
  bool has_action = false;
};

Answer Read(const std::vector<std::string>& words, Building building) {
  std::vector<const char*> argv{"parmpatch"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  static command::Run run;  // a file buffer: kept off the stack
  run.action = nullptr;
  Answer answer;
  answer.parsed =
      command::ReadCommandLine(run, static_cast<int>(argv.size() - 1), argv.data(), building);
  answer.has_action = run.action != nullptr;
  return answer;
}

void ExpectSameAnswer(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += " " + word;
  SCOPED_TRACE("parmpatch" + line);
  Answer needed = Read(words, Building::kWhatTheLineNeeds);
  Answer every = Read(words, Building::kEverySubcommand);
  EXPECT_EQ(needed.parsed.run, every.parsed.run);
  EXPECT_EQ(needed.parsed.exit_code, every.parsed.exit_code);
  EXPECT_EQ(needed.parsed.out, every.parsed.out);
  EXPECT_EQ(needed.parsed.err, every.parsed.err);
  EXPECT_EQ(needed.has_action, every.has_action);
}

TEST(CommandLine, OneSubcommandsParserAnswersAsAllFive) {
  const std::vector<std::vector<std::string>> lines = {
      {"apply", "KX.BIN", "P.TXT", "-o", "OUT.BIN"},
      {"apply", "--help"},
      {"apply", "--version"},
      {"apply", "KX.BIN"},
      {"apply", "--bogus", "KX.BIN", "P.TXT", "-o", "O"},
      {"apply", "KX.BIN", "check", "-o", "O"},
      {"dump", "--password", "KX.BIN"},
      {"dump", "A", "B"},
      {"diff", "A"},
      {"diff", "A", "B", "C"},
      {"show", "--json", "--password", "A"},
      {"show", "--password", "A"},
      {"check", "--release=e", "A", "B"},
      {"check", "--release", "x", "A"},
      {"check", "dump"},
      {"check", "--", "-A"},
      {"check", "--help", "apply"},
      {"--help", "apply"},
      {"--version", "check", "A"},
      {"bogus"},
      {"-x", "apply"},
      {},
      {"--version"},
      {"--help"},
      {"APPLY", "A"},
      {"apply", "-vo", "O", "A", "P"},
      {"apply", "-e", "-v", "A", "-o", "O"},
      {"apply", "--bank=1", "A", "P", "-oO"},
      {"apply", "--format", "x", "A", "P", "-o", "O"},
      {"apply", "--format=ihex", "--lax", "--dry-run", "A", "P"},
      {"apply", "A", "P", "-o", "O", "--", "-v"},
      {"apply", "-ve", "PA1 = 2", "A", "--output="},
      {"dump", "--bank", "3", "A"},
      {"dump", "--pass", "A"},
      {"check", "--image", "--for-patchers", "A"},
      {"edit", "--image", "A", "-o", "B", "C"},
      {"map", "--release", "e", "--bank=1"},
  };
  for (const std::vector<std::string>& words : lines) ExpectSameAnswer(words);
  // More words of long options than the line keeps apart: the last one still
  // names its option.
  std::vector<std::string> many_long(17, "--password");
  many_long.insert(many_long.begin(), "dump");
  many_long.insert(many_long.end(), {"--bank=1", "A"});
  ExpectSameAnswer(many_long);
}

TEST(CommandLine, RandomLinesAreAnsweredAsAllFiveAnswerThem) {
  const std::vector<std::string> vocabulary = {
      "apply",  "dump",       "diff",      "show",           "check",     "--help",
      "-h",     "--version",  "-o",        "--output",       "-",         "--",
      "--json", "--password", "--dry-run", "--release=i",    "--release", "e",
      "A.BIN",  "P.TXT",      "-x",        "--output=O.BIN", "-v",        "-vh",
      "-e",     "--bank",     "1",         "--bank=1",       "--lax",     "--format",
      "ihex",   "-oO.BIN",    "--image",   "--for-patchers", "-vo",       "--verbose"};
  std::mt19937 random(26);
  for (int line = 0; line < 1000; ++line) {
    std::vector<std::string> words;
    for (unsigned count = random() % 6; count > 0; --count) {
      words.push_back(vocabulary[random() % vocabulary.size()]);
    }
    ExpectSameAnswer(words);
  }
}

}  // namespace
