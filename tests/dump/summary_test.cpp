// parmdump --summary prints, line for line, the summary that interactive
// mode shows when it reads the image's own dump as its patch control file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/core_fixture.h"
#include "tests/support/in_process.h"
#include "tests/support/process.h"

namespace {

using namespace core_tests;
using testing_support::Keys;
using testing_support::RunInProcess;
using testing_support::RunProcess;
using testing_support::ScreenLine;
using testing_support::TextLines;

// A screen line as the terminal shows it: a byte outside printable ASCII as
// "?".
std::string AsShown(std::string line) {
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  }
  return line;
}

TEST(DumpSummary, EqualsTheInteractiveSummaryAfterReadingTheImagesOwnDump) {
  const expected::Release& r = ThisRelease();
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::string>> bytes;  // put into the image
  };
  const std::vector<Case> cases = {
      {"the generated image", {}},
      {"settings that no line expresses",
       {{expected::kSsid, "a"},
        {expected::kMyid, "QX\rNOD"},
        {r.ctxt, std::string(22, 'x')},
        {expected::ParamOffset(18), std::string("\x63\x00", 2)},
        {r.routes ? r.ziel : r.cmdt, r.routes ? "qx2dst`" : "A\\B"}}},
      {"a long command text, flags and odd bytes",
       // Appended in place: g++ 12 takes operator+ on a temporary for a
       // write beyond the string (a false -Warray-bounds).
       {{r.cmdt, std::string(79, 'c').append("\r").append(1, '\0')},
        {expected::ParamOffset(30), "\xff\xff"},
        {expected::kAlia, std::string("\x01\x7f\xe4 ab", 6)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    std::vector<std::uint8_t> image = AsVector(MakeImage(12));
    for (const auto& [offset, bytes] : c.bytes) {
      std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(offset));
    }
    testing_support::WriteFile(dir / ThisRelease().image_name, image);
    auto dumped = RunProcess(testing_support::ProgramDump(),
                             {"--password", std::string(ThisRelease().image_name)}, dir.path());
    ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
    testing_support::WriteFile(dir / "D.TXT", dumped.out);
    auto summary = RunProcess(testing_support::ProgramDump(),
                              {"--summary", std::string(ThisRelease().image_name)}, dir.path());
    ASSERT_EQ(summary.exit_code, 0) << summary.err;
    std::vector<std::string> lines = TextLines(summary.out);

    auto run = RunInProcess({}, Keys("d.txt\r"));
    ASSERT_EQ(ScreenLine(run.screen, 24), "Enter name of the binary output file: ^C");
    // The banner, then the summary down to the line above the status area's
    // question, blank lines included; nothing after it.
    int last = 23;
    while (last > 1 && ScreenLine(run.screen, last).empty()) --last;
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(last)) << summary.out;
    for (int line = 1; line <= last; ++line) {
      EXPECT_EQ(lines[static_cast<std::size_t>(line - 1)], AsShown(ScreenLine(run.screen, line)))
          << "line " << line;
    }
  }
}

}  // namespace
