// Every guarded operation made to fail, in-process: for each scenario and
// each platform operation, every single call of that operation in the run is
// made to fail once, one run per call. A failure that a guarded operation
// meets ends the run with the "Runtime error " line of that operation's own
// location and the mapped error number as exit code; nothing is left under
// the output name but its earlier content, and no temporary file stays. A
// failure that meets an unguarded write (the start-up texts, the error block)
// changes nothing: the run ends as it does without the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/halt.h"
#include "examples/image_generator.h"
#include "platform/faults.h"
#include "tests/support/this_profile.h"
#include "tests/support/in_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace faults = platform::faults;
using driver::Location;
using faults::Operation;
using testing_support::ReadText;
using testing_support::WriteFile;

constexpr const char* kPatchText = "; node\r\nMYID=QX1NOD\r\nPA01=100 nodes\r\nSSID=3\r\n";
constexpr const char* kEarlierOutput = "an earlier output, to be kept";

enum class Scenario { kAutomatic, kInteractive, kNoSignon, kFaultyLine };

const char* NameOf(Scenario scenario) {
  switch (scenario) {
    case Scenario::kAutomatic:
      return "automatic";
    case Scenario::kInteractive:
      return "interactive";
    case Scenario::kNoSignon:
      return "image without signon";
    case Scenario::kFaultyLine:
      return "faulty patch line";
  }
  return "";
}

const char* NameOf(Operation operation) {
  switch (operation) {
    case Operation::kFileRead:
      return "image read";
    case Operation::kFileClose:
      return "input close";
    case Operation::kLineRead:
      return "line read";
    case Operation::kEndOfFileTest:
      return "end-of-file test";
    case Operation::kFileWrite:
      return "output write";
    case Operation::kOutputClose:
      return "output close";
    case Operation::kScreenWrite:
      return "screen write";
    case Operation::kKeyRead:
      return "key read";
    case Operation::kDirectorySync:
      return "directory sync";
    case Operation::kCount:
      break;
  }
  return "";
}

std::string RuntimeErrorLine(int number, Location location) {
  auto code = static_cast<unsigned>(location);
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number, code >> 16,
                code & 0xFFFF);
  return text;
}

// The directory of one run: the image, the patch control file and an earlier
// file under the output name.
class Fixture {
 public:
  explicit Fixture(Scenario scenario) : scenario_(scenario), change_(dir_.path()) {}

  void Prepare() const {
    // The directory itself stays: it is the current one.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(entry.path());
    }
    examples::ImageBytes image;
    std::size_t signon = scenario_ == Scenario::kNoSignon ? 25001 : examples::kDefaultSignonOffset;
    examples::GenerateImage(testing_support::ThisProfile(), 5, image, signon);
    WriteFile(dir_ / testing_support::ThisProfile().default_image_name,
              std::vector<std::uint8_t>(image.begin(), image.end()));
    WriteFile(dir_ / "P.TXT",
              scenario_ == Scenario::kFaultyLine ? "MYID=QX1NOD\r\nPA34=1\r\n" : kPatchText);
    WriteFile(dir_ / OutputName(), kEarlierOutput);
  }

  testing_support::InProcessResult Run() const {
    if (scenario_ == Scenario::kInteractive) {
      return testing_support::RunInProcess({}, testing_support::Keys("p.txt\rout\r\r"));
    }
    return testing_support::RunInProcess({"P.TXT", "OUT"});
  }

  std::string OutputName() const {
    return scenario_ == Scenario::kInteractive ? "OUT.BIN" : "OUT.bin";
  }
  std::string Output() const { return ReadText(dir_ / OutputName()); }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  Scenario scenario_;
  testing_support::TempDir dir_;
  testing_support::ChangeDirectory change_;
};

struct Sweep {
  Scenario scenario;
  Operation operation;
  int error;                      // 0: a short write
  std::set<Location> locations;   // where a failure of this operation may stop the run
  std::set<Location> must_reach;  // each of these is reached by some call
  bool every_call_guarded;        // no call of the operation goes unguarded
};

std::vector<Sweep> Sweeps() {
  using enum Location;
  const std::set<Location> screen{kPromptWrite, kSignonLine, kSavingLine, kReadingLine,
                                  kSummaryWrite};
  std::vector<Sweep> sweeps;
  for (Scenario scenario : {Scenario::kAutomatic, Scenario::kInteractive}) {
    sweeps.push_back({scenario, Operation::kFileRead, EIO, {kImageRead}, {kImageRead}, true});
    sweeps.push_back({scenario,
                      Operation::kFileClose,
                      EIO,
                      {kImageClose, kPatchClose},
                      {kImageClose, kPatchClose},
                      true});
    sweeps.push_back({scenario, Operation::kLineRead, EIO, {kLineRead}, {kLineRead}, true});
    sweeps.push_back(
        {scenario, Operation::kEndOfFileTest, EIO, {kEndOfFileTest}, {kEndOfFileTest}, true});
    sweeps.push_back(
        {scenario, Operation::kFileWrite, ENOSPC, {kOutputWrite}, {kOutputWrite}, true});
    sweeps.push_back({scenario, Operation::kFileWrite, 0, {kOutputWrite}, {kOutputWrite}, true});
    sweeps.push_back(
        {scenario, Operation::kOutputClose, EIO, {kOutputClose}, {kOutputClose}, true});
  }
  sweeps.push_back({Scenario::kAutomatic,
                    Operation::kScreenWrite,
                    EIO,
                    screen,
                    {kReadingLine, kSavingLine},
                    false});
  sweeps.push_back({Scenario::kInteractive,
                    Operation::kScreenWrite,
                    EIO,
                    screen,
                    {kPromptWrite, kReadingLine, kSummaryWrite, kSavingLine},
                    false});
  sweeps.push_back(
      {Scenario::kInteractive, Operation::kKeyRead, EIO, {kKeyRead}, {kKeyRead}, true});
  sweeps.push_back(
      {Scenario::kNoSignon, Operation::kFileRead, EIO, {kImageRead}, {kImageRead}, true});
  sweeps.push_back(
      {Scenario::kNoSignon, Operation::kFileClose, EIO, {kImageClose}, {kImageClose}, true});
  sweeps.push_back(
      {Scenario::kNoSignon, Operation::kScreenWrite, EIO, screen, {kSignonLine}, false});
  // The error block's own writes are not guarded: a failing one still ends
  // the run with the error's exit code.
  sweeps.push_back(
      {Scenario::kFaultyLine, Operation::kScreenWrite, EIO, {kReadingLine}, {kReadingLine}, false});
  return sweeps;
}

TEST(InjectedFaults, EveryCallOfEveryGuardedOperationFailsCleanly) {
  unsigned runs = 0;
  for (const Sweep& sweep : Sweeps()) {
    SCOPED_TRACE(std::string(NameOf(sweep.scenario)) + ", " + NameOf(sweep.operation) +
                 (sweep.error == 0 ? " (short)" : ""));
    Fixture fixture(sweep.scenario);
    fixture.Prepare();
    faults::Disarm();
    testing_support::InProcessResult clean = fixture.Run();
    ASSERT_TRUE(clean.runtime_error_line.empty());
    unsigned calls = faults::Calls(sweep.operation);
    std::string clean_output = fixture.Output();
    std::vector<std::string> clean_entries = fixture.Entries();
    ASSERT_GT(calls, 0u);

    std::map<Location, unsigned> reached;
    unsigned unguarded = 0;
    for (unsigned occurrence = 1; occurrence <= calls; ++occurrence) {
      SCOPED_TRACE("call " + std::to_string(occurrence) + " of " + std::to_string(calls));
      fixture.Prepare();
      ++runs;
      faults::Arm({sweep.operation, occurrence, sweep.error});
      testing_support::InProcessResult result = fixture.Run();
      faults::Disarm();
      if (result.runtime_error_line.empty()) {
        ++unguarded;
        EXPECT_EQ(result.exit_code, clean.exit_code);
        EXPECT_TRUE(fixture.Output() == clean_output) << "the run ends as without the fault";
        EXPECT_EQ(fixture.Entries(), clean_entries);
        continue;
      }
      int number = sweep.error == 0 ? 101 : driver::ErrorNumber(sweep.error);
      Location location{};
      for (Location candidate : sweep.locations) {
        if (result.runtime_error_line == RuntimeErrorLine(number, candidate)) location = candidate;
      }
      ASSERT_NE(location, Location{}) << "unexpected line: " << result.runtime_error_line;
      ++reached[location];
      EXPECT_EQ(result.exit_code, number);
      // Only the question of the next cycle comes after a save has been
      // finished; before that, the output name keeps its earlier content.
      std::string output = fixture.Output();
      if (location == Location::kPromptWrite || location == Location::kKeyRead) {
        EXPECT_TRUE(output == kEarlierOutput || output == clean_output) << "a whole image or none";
      } else {
        EXPECT_TRUE(output == kEarlierOutput) << "the earlier output is kept";
      }
      EXPECT_EQ(fixture.Entries(), clean_entries) << "no temporary file is left";
    }
    for (Location location : sweep.must_reach) {
      EXPECT_GT(reached[location], 0u)
          << "location " << std::hex << static_cast<unsigned>(location) << " never reached";
    }
    if (sweep.every_call_guarded) {
      EXPECT_EQ(unguarded, 0u);
    }
  }
  RecordProperty("faulted_runs", static_cast<int>(runs));
}

// Each line read and each end-of-file test of a file of several lines is its
// own call: a file of n lines has n of each, and every one fails alone.
TEST(InjectedFaults, EachLineReadAndEndOfFileTestOfAFileIsGuarded) {
  Fixture fixture(Scenario::kAutomatic);
  fixture.Prepare();
  faults::Disarm();
  ASSERT_EQ(fixture.Run().exit_code, 0);
  EXPECT_EQ(faults::Calls(Operation::kLineRead), 4u);  // the four lines of the file
  EXPECT_EQ(faults::Calls(Operation::kEndOfFileTest), 4u);
}

// The error number of the line and the exit code, for the errors that have a
// number of their own.
TEST(InjectedFaults, ErrorNumbersAreMapped) {
  struct Row {
    Operation operation;
    int error;
    int number;
    Location location;
  };
  const Row rows[] = {
      {Operation::kFileWrite, ENOSPC, 101, Location::kOutputWrite},
      {Operation::kFileWrite, EDQUOT, 101, Location::kOutputWrite},
      {Operation::kFileWrite, 0, 101, Location::kOutputWrite},  // a short write
      {Operation::kFileWrite, EROFS, 150, Location::kOutputWrite},
      {Operation::kOutputClose, ENXIO, 152, Location::kOutputClose},
      {Operation::kOutputClose, ENODEV, 152, Location::kOutputClose},
      {Operation::kFileRead, ENOMEDIUM, 152, Location::kImageRead},
      {Operation::kFileRead, EIO, 5, Location::kImageRead},
      {Operation::kLineRead, EACCES, 13, Location::kLineRead},
      {Operation::kEndOfFileTest, EBADF, 9, Location::kEndOfFileTest},
  };
  Fixture fixture(Scenario::kAutomatic);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(NameOf(row.operation)) + ", errno " + std::to_string(row.error));
    fixture.Prepare();
    faults::Arm({row.operation, 1, row.error});
    testing_support::InProcessResult result = fixture.Run();
    faults::Disarm();
    EXPECT_EQ(result.runtime_error_line, RuntimeErrorLine(row.number, row.location));
    EXPECT_EQ(result.exit_code, row.number);
    EXPECT_TRUE(fixture.Output() == kEarlierOutput) << "the earlier output is kept";
  }
}

}  // namespace
