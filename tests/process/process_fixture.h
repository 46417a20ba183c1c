// Running the built programs as a user or cron would: in a temporary
// directory (the test's current one too), with no terminal, the screen on
// standard error.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "examples/image_generator.h"
#include "profiles/release_122e.h"
#include "profiles/release_122i.h"
#include "verification/expected_layout.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/work_directory.h"

namespace process_tests {

namespace fs = std::filesystem;

struct Program {
  // gtest prints the parameter by its name.
  friend void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

  const char* name;
  fs::path (*binary)();      // the program under test
  fs::path (*built_here)();  // this build's own
  const profiles::FirmwareProfile* profile;
  const expected::Release* release;
};

inline const Program kPrograms[] = {
    {"parmpatch_i", testing_support::ProgramI, testing_support::BuiltProgramI,
     &profiles::kRelease122i, &expected::k122i},
    {"parmpatch_e", testing_support::ProgramE, testing_support::BuiltProgramE,
     &profiles::kRelease122e, &expected::k122e},
};

inline std::string ProgramName(const testing::TestParamInfo<Program>& info) {
  return info.param.name;
}

// Each test runs once per program, in a fresh directory.
class ProcessTest : public testing::TestWithParam<Program> {
 protected:
  const expected::Release& release() const { return *GetParam().release; }

  // Under the name the program reads, as the oracle gives it.
  std::vector<std::uint8_t> WriteImage(std::uint32_t seed = 1,
                                       std::size_t signon_offset = examples::kDefaultSignonOffset) {
    EXPECT_EQ(GetParam().profile->default_image_name, release().image_name);
    return dir_.WriteImage(*GetParam().profile, seed, signon_offset);
  }

  void Write(std::string_view name, std::string_view content) const {
    testing_support::WriteFile(dir_ / name, content);
  }

  std::vector<std::uint8_t> Read(std::string_view name) const {
    return testing_support::ReadFile(dir_ / name);
  }

  // Standard output never holds anything but the "Runtime error " line.
  testing_support::ProcessResult Run(const std::vector<std::string>& arguments) const {
    testing_support::ProcessResult result =
        testing_support::RunProcess(GetParam().binary(), arguments, dir_.path());
    EXPECT_TRUE(result.out.empty() || result.out.starts_with("Runtime error ")) << result.out;
    EXPECT_EQ(result.out.find('\n'),
              result.out.empty() ? std::string::npos : result.out.size() - 1);
    return result;
  }

  // The names in a directory (default: the test's), temporary files included.
  std::set<std::string> Listing(const fs::path& directory = {}) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory.empty() ? dir_.path() : directory)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  const fs::path& dir() const { return dir_.path(); }

 private:
  testing_support::WorkDirectory dir_;
};

}  // namespace process_tests
