// Automatic mode as the plain text that a run without a terminal writes, and
// its start-up on the screen model.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/core_fixture.h"
#include "tests/support/in_process.h"

namespace {

using namespace core_tests;
using testing_support::IntensityLine;
using testing_support::RunInProcess;
using testing_support::ScreenLine;
using testing_support::WriteFile;

std::string Banner() {
  return std::string(testing_support::ThisProfile().banner);
}

std::string StartupText() {
  return "\n" + Banner() + "\n\n\nin Automatic-Work ....pse wait ...\n\nreading: " +
         std::string(ThisRelease().image_name) + "\n";
}

TEST(AutomaticTranscript, PlainTextShowsEveryLineOnceInScreenOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // An empty string still creates the file, and such a file is accepted: the run patches nothing
    // and exits with 0.
    const char* patch;  // content of a.txt, or nullptr for none
    int exit_code;
    std::string after_startup;
  };
  // A name without an extension gets .bin, while O2.IMG stays as given. The unpaired "x" leaves no
  // trace in text or exit code. A file that cannot be opened gets no reading line; a faulty one
  // does, but no saving line.
  const std::vector<Case> cases = {
      {"one pair", {"a.txt", "OUT"}, "PA01=5\r\n", 0, "reading: a.txt\nsaving: OUT.bin\n"},
      {"two pairs and an odd argument",
       {"a.txt", "O1", "a.txt", "O2.IMG", "x"},
       "",
       0,
       "reading: a.txt\nsaving: O1.bin\nreading: a.txt\nsaving: O2.IMG\n"},
      {"missing patch control file",
       {"A.TXT", "OUT"},
       nullptr,
       66,
       "cannot open A.TXT: No such file or directory\n"},
      {"faulty line",
       {"a.txt", "OUT"},
       "PA34=1\r\n",
       52,
       "reading: a.txt\n\nError detected number after 'PA'is wrong in the following line:\n\n"
       "PA34=1\n\n\nProgram haltet\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    // Needed even where the patch file is missing, since the expected text has the image's reading
    // line before that error.
    WriteFile(dir / ThisRelease().image_name, AsVector(MakeImage()));
    if (c.patch != nullptr) WriteFile(dir / "a.txt", c.patch);
    auto result = RunInProcess(c.arguments, {}, true);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.plain_text, StartupText() + c.after_startup);
  }
}

TEST(AutomaticTranscript, BannerIsHighAndTheRestLowIntensity) {
  WorkDir dir;
  WriteFile(dir / ThisRelease().image_name, AsVector(MakeImage()));
  WriteFile(dir / "a.txt", "");
  auto result = RunInProcess({"a.txt", "OUT"});
  // Stops here on failure, as the screen lines below hold only for a run that got through to
  // saving.
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(ScreenLine(result.screen, 2), Banner());
  // All 80 columns are compared, so the intensity of blank cells counts as well.
  EXPECT_EQ(IntensityLine(result.screen, 2), std::string(80, 'H'));
  EXPECT_EQ(ScreenLine(result.screen, 5), "in Automatic-Work ....pse wait ...");
  EXPECT_EQ(IntensityLine(result.screen, 5), std::string(80, '.'));
  EXPECT_EQ(ScreenLine(result.screen, 7), "reading: " + std::string(ThisRelease().image_name));
  EXPECT_EQ(ScreenLine(result.screen, 9), "saving: OUT.bin");
  EXPECT_EQ(result.screen.line, 10);
}

}  // namespace
