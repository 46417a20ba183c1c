// What makes a save survive a power cut, in the order that makes it so, seen
// at the system calls: the temporary file, all its bytes written, gets the
// mode (and the owner) of the file it replaces; then it is synced, its mode
// with it; then it is renamed over the output name; and each directory that
// outputs went into is synced once, after the last rename into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/core/core_fixture.h"
#include "tests/support/in_process.h"
#include "tests/support/system_call_faults.h"

namespace {

using namespace core_tests;
namespace faults = testing_support::faults;
using testing_support::RunInProcess;
using testing_support::WriteFile;

// The steps with the run's directory left out of the paths and each
// temporary file named after its output: "fsync DIR/.O1.bin.Xy3aB9" becomes
// "fsync temporary of O1.bin".
std::vector<std::string> Readable(const std::vector<std::string>& steps,
                                  const std::filesystem::path& directory) {
  const std::string root = std::filesystem::canonical(directory).string();
  std::vector<std::string> readable;
  for (std::string step : steps) {
    if (std::size_t at = step.find(root); at != std::string::npos) {
      step.erase(at, root.size());
      if (at < step.size() && step[at] == '/') step.erase(at, 1);
    }
    // ".NAME.XXXXXX", the last part of the path: the temporary file of NAME.
    std::size_t start = step.find_last_of(" /") + 1;
    std::string_view last = std::string_view(step).substr(start);
    if (last.size() > 8 && last.front() == '.' && last[last.size() - 7] == '.') {
      step = step.substr(0, start) + "temporary of " + std::string(last.substr(1, last.size() - 8));
    }
    if (step.ends_with(' ')) step += ".";
    readable.push_back(step);
  }
  return readable;
}

TEST(Durability, EachSaveIsGivenItsModeSyncedAndRenamedThenEachDirectorySyncedOnce) {
  WorkDir dir;
  WriteFile(dir / ThisRelease().image_name, AsVector(MakeImage()));
  WriteFile(dir / "p.txt", "PA01=5\r\n");
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "O3.bin", "an earlier image");  // replaced: it keeps its owner too
  faults::Disarm();                               // records from here
  auto result =
      RunInProcess({"p.txt", "O1", "p.txt", "sub\\O2", "p.txt", "O3", "p.txt", "sub\\O4"});
  ASSERT_EQ(result.exit_code, 0) << result.runtime_error_line;
  const std::vector<std::string> expected = {
      "fchmod temporary of O1.bin",
      "fsync temporary of O1.bin",
      "rename O1.bin",
      "fchmod sub/temporary of O2.bin",
      "fsync sub/temporary of O2.bin",
      "rename sub/O2.bin",
      "fchown temporary of O3.bin",
      "fchmod temporary of O3.bin",
      "fsync temporary of O3.bin",
      "rename O3.bin",
      "fchmod sub/temporary of O4.bin",
      "fsync sub/temporary of O4.bin",
      "rename sub/O4.bin",
      "fsync-dir .",
      "fsync-dir sub",
  };
  EXPECT_EQ(Readable(faults::DurabilitySteps(), dir.path()), expected);
}

// In interactive mode the user may flash the image while the program waits
// at its next question: the directory is synced before it asks.
TEST(Durability, InteractiveModeSyncsTheDirectoryBeforeTheNextQuestion) {
  WorkDir dir;
  WriteFile(dir / ThisRelease().image_name, AsVector(MakeImage()));
  WriteFile(dir / "P.TXT", "PA01=5\r\n");
  faults::Disarm();
  auto result = RunInProcess({}, testing_support::Keys("p.txt\rout1\rp.txt\rout2\r"));
  EXPECT_EQ(result.exit_code, 255);
  const std::vector<std::string> expected = {
      "fchmod temporary of OUT1.BIN",
      "fsync temporary of OUT1.BIN",
      "rename OUT1.BIN",
      "fsync-dir .",
      "fchmod temporary of OUT2.BIN",
      "fsync temporary of OUT2.BIN",
      "rename OUT2.BIN",
      "fsync-dir .",
  };
  EXPECT_EQ(Readable(faults::DurabilitySteps(), dir.path()), expected);
}

}  // namespace
