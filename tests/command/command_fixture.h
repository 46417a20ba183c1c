// Running the parmpatch command as a process, in the test's directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process/process_fixture.h"

namespace process_tests {

inline std::filesystem::path Parmpatch() {
  return PARMPATCH_COMMAND_BINARY;
}

using testing_support::TextLines;

inline std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

class CommandTest : public ProcessTest {
 protected:
  // parmpatch with the arguments, in the directory (default: the test's),
  // without standard input.
  testing_support::ProcessResult RunParmpatch(const std::vector<std::string>& arguments,
                                              const std::filesystem::path& directory = {}) const {
    using namespace std::chrono_literals;
    return testing_support::RunProcessWithin(20s, Parmpatch(), arguments,
                                             directory.empty() ? dir() : directory);
  }
  // The same, short for the tests' many runs.
  testing_support::ProcessResult P(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& directory = {}) const {
    return RunParmpatch(arguments, directory);
  }

  // A shell command line run in the test's directory; P stands for the
  // parmpatch command. Standard error comes after standard output.
  testing_support::CommandResult Shell(const std::string& command) const {
    return testing_support::Shell("cd " + Quoted(dir()) + " && export P=" + Quoted(Parmpatch()) +
                                  " && " + command);
  }

  void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    testing_support::WriteFile(dir() / name, bytes);
  }

  // An image of the other release.
  std::vector<std::uint8_t> OtherImage(std::uint32_t seed) const {
    examples::ImageBytes bytes;
    examples::GenerateImage(release().routes ? profiles::kRelease122e : profiles::kRelease122i,
                            seed, bytes);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  std::string image_name() const { return std::string(release().image_name); }
  std::string letter() const { return release().routes ? "i" : "e"; }  // for --release
  std::string release_name() const { return release().routes ? "1.22i" : "1.22e"; }
  std::string other_release_name() const { return release().routes ? "1.22e" : "1.22i"; }
};

}  // namespace process_tests
