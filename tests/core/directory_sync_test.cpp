// The directory of the outputs is synced once per run and directory: after
// the last rename into it, on every way out of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/core_fixture.h"
#include "tests/support/in_process.h"
#include "tests/support/system_call_faults.h"

namespace {

using namespace core_tests;
namespace faults = testing_support::faults;
using testing_support::RunInProcess;
using testing_support::WriteFile;

TEST(DirectorySync, OncePerRunAndDirectoryOnEveryWayOut) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    unsigned syncs;
  };
  const std::vector<Case> cases = {
      {"five outputs in one directory",
       {"p.txt", "O1", "p.txt", "O2", "p.txt", "O3", "p.txt", "O4", "p.txt", "O5"},
       0,
       1},
      {"outputs in two directories", {"p.txt", "O1", "p.txt", "sub\\O2", "p.txt", "O3"}, 0, 2},
      {"a faulty patch file after two saves",
       {"p.txt", "O1", "p.txt", "O2", "bad.txt", "O3"},
       52,
       1},
      {"an output that cannot be created after one save",
       {"p.txt", "O1", "p.txt", "none\\O2"},
       73,
       1},
      {"nothing saved", {"bad.txt", "O1"}, 52, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    WriteFile(dir / ThisRelease().image_name, AsVector(MakeImage()));
    WriteFile(dir / "p.txt", "PA01=5\r\n");
    WriteFile(dir / "bad.txt", "PA34=1\r\n");
    std::filesystem::create_directory(dir / "sub");
    faults::Disarm();  // counts the calls from here
    auto result = RunInProcess(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(faults::Calls(faults::Target::kDirectorySync), c.syncs);
    EXPECT_TRUE(result.runtime_error_line.empty());
  }
}

TEST(DirectorySync, InteractiveModeSyncsBeforeTheNextQuestion) {
  WorkDir dir;
  WriteFile(dir / ThisRelease().image_name, AsVector(MakeImage()));
  WriteFile(dir / "P.TXT", "PA01=5\r\n");
  faults::Disarm();
  // Two cycles, then the keys run out at the third question: each save's
  // directory was synced before the question after it.
  auto result = RunInProcess({}, testing_support::Keys("p.txt\rout1\rp.txt\rout2\r"));
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(faults::Calls(faults::Target::kDirectorySync), 2u);
}

}  // namespace
