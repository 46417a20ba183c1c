// Every system call that a run depends on made to fail, in-process: for each
// scenario and each call (a read of a file or of a key, a write of the output
// or of the screen, a close, the sync, the mode change and the rename of a
// save), every single call of it in the run is made to fail once, one run per
// call, through the platform's table of system calls. A failure that a
// guarded operation meets ends the run with the "Runtime error " line of that
// operation's own location and the mapped error number as exit code; nothing
// is left under the output name but its earlier content, and no temporary
// file stays. A failure that meets an unguarded write (the start-up texts,
// the error block) or a close whose result does not matter changes nothing:
// the run ends as it does without the fault.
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
#include "tests/support/in_process.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/temp_dir.h"
#include "verification/this_profile.h"
#include "tests/support/work_directory.h"

namespace {

namespace faults = testing_support::faults;
using driver::Location;
using faults::Target;
using testing_support::ReadText;
using testing_support::WriteFile;

constexpr const char* kPatchText = "; node\r\nMYID=QX1NOD\r\nPA01=100 nodes\r\nSSID=3\r\n";
constexpr const char* kEarlierOutput = "an earlier output, to be kept";

enum class Scenario { kAutomatic, kInteractive, kNoSignon, kFaultyLine, kLongFile };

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
    case Scenario::kLongFile:
      return "patch control file of several buffers";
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
  explicit Fixture(Scenario scenario) : scenario_(scenario) {}

  void Prepare() const {
    // The directory itself stays: it is the current one.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(entry.path());
    }
    dir_.WriteImage(5, scenario_ == Scenario::kNoSignon ? 25001 : examples::kDefaultSignonOffset);
    WriteFile(dir_ / "P.TXT", PatchText());
    WriteFile(dir_ / OutputName(), kEarlierOutput);
  }

  // The screen goes out as a stream, so that each of its writes is a write
  // to its descriptor.
  testing_support::InProcessResult Run() const {
    if (scenario_ == Scenario::kInteractive) {
      return testing_support::RunInProcess({}, testing_support::Keys("p.txt\rout\r\r"),
                                           testing_support::ScreenGoesTo::kStream);
    }
    return testing_support::RunInProcess({"P.TXT", "OUT"}, {},
                                         testing_support::ScreenGoesTo::kStream);
  }

  std::string OutputName() const {
    return scenario_ == Scenario::kInteractive ? "OUT.BIN" : "OUT.bin";
  }
  std::string Output() const { return ReadText(dir_ / OutputName()); }

  std::string PatchText() const {
    switch (scenario_) {
      case Scenario::kFaultyLine:
        return "MYID=QX1NOD\r\nPA34=1\r\n";
      case Scenario::kLongFile:
        // A comment line longer than two of the reader's buffers.
        return "; " + std::string(150000, 'c') + "\r\n" + kPatchText;
      default:
        return kPatchText;
    }
  }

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
  testing_support::WorkDirectory dir_;
};

struct Sweep {
  Scenario scenario;
  Target target;
  int error;                      // 0: a short write
  std::set<Location> locations;   // where a failure of this call may stop the run
  std::set<Location> must_reach;  // each of these is reached by some call
  bool every_call_guarded;        // no call goes unguarded
};

std::vector<Sweep> Sweeps() {
  using enum Location;
  const std::set<Location> screen{kPromptWrite, kSignonLine, kSavingLine, kReadingLine,
                                  kSummaryWrite};
  const std::set<Location> reads{kImageRead, kLineRead, kEndOfFileTest};
  const std::set<Location> closes{kImageClose, kPatchClose, kOutputClose};
  // EIO and ENXIO from the screen's writes are a terminal that has gone away,
  // which automatic mode outlives: the screen's writes fail with ENOSPC here.
  constexpr int kScreenError = ENOSPC;
  std::vector<Sweep> sweeps;
  for (Scenario scenario : {Scenario::kAutomatic, Scenario::kInteractive}) {
    sweeps.push_back({scenario, Target::kFileRead, EIO, reads, reads, true});
    sweeps.push_back({scenario, Target::kClose, EIO, closes, closes, false});
    sweeps.push_back(
        {scenario, Target::kOutputWrite, ENOSPC, {kOutputWrite}, {kOutputWrite}, true});
    sweeps.push_back({scenario, Target::kOutputWrite, 0, {kOutputWrite}, {kOutputWrite}, true});
    for (Target step : {Target::kFileSync, Target::kModeChange, Target::kRename}) {
      sweeps.push_back({scenario, step, EIO, {kOutputClose}, {kOutputClose}, true});
    }
  }
  sweeps.push_back(
      {Scenario::kLongFile, Target::kFileRead, EIO, reads, {kLineRead, kEndOfFileTest}, true});
  sweeps.push_back({Scenario::kAutomatic,
                    Target::kScreenWrite,
                    kScreenError,
                    screen,
                    {kReadingLine, kSavingLine},
                    false});
  sweeps.push_back({Scenario::kInteractive,
                    Target::kScreenWrite,
                    kScreenError,
                    screen,
                    {kPromptWrite, kReadingLine, kSummaryWrite, kSavingLine},
                    false});
  sweeps.push_back({Scenario::kInteractive, Target::kKeyRead, EIO, {kKeyRead}, {kKeyRead}, true});
  sweeps.push_back({Scenario::kNoSignon, Target::kFileRead, EIO, {kImageRead}, {kImageRead}, true});
  sweeps.push_back({Scenario::kNoSignon, Target::kClose, EIO, closes, {kImageClose}, false});
  sweeps.push_back(
      {Scenario::kNoSignon, Target::kScreenWrite, kScreenError, screen, {kSignonLine}, false});
  // The error block's own writes are not guarded: a failing one still ends
  // the run with the error's exit code.
  sweeps.push_back({Scenario::kFaultyLine,
                    Target::kScreenWrite,
                    kScreenError,
                    {kReadingLine},
                    {kReadingLine},
                    false});
  return sweeps;
}

TEST(InjectedFaults, EveryCallOfEveryGuardedOperationFailsCleanly) {
  unsigned runs = 0;
  for (const Sweep& sweep : Sweeps()) {
    SCOPED_TRACE(std::string(NameOf(sweep.scenario)) + ", " + faults::NameOf(sweep.target) +
                 (sweep.error == 0 ? " (short)" : ""));
    Fixture fixture(sweep.scenario);
    fixture.Prepare();
    faults::Disarm();
    testing_support::InProcessResult clean = fixture.Run();
    ASSERT_TRUE(clean.runtime_error_line.empty());
    unsigned calls = faults::Calls(sweep.target);
    std::string clean_output = fixture.Output();
    std::vector<std::string> clean_entries = fixture.Entries();
    ASSERT_GT(calls, 0u);

    std::map<Location, unsigned> reached;
    unsigned unguarded = 0;
    for (unsigned occurrence = 1; occurrence <= calls; ++occurrence) {
      SCOPED_TRACE("call " + std::to_string(occurrence) + " of " + std::to_string(calls));
      fixture.Prepare();
      ++runs;
      faults::Arm({sweep.target, occurrence, sweep.error});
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

// A file system that stores no mode or owner (FAT: EPERM or ENOSYS, others
// ENOTSUP) fails the change of the temporary file's mode or owner: the save
// goes on, and the output is the whole image, as without the fault.
TEST(InjectedFaults, AModeOrOwnerThatCannotBeStoredIsNoFailure) {
  struct Row {
    Target target;
    int error;
  };
  const Row rows[] = {
      {Target::kModeChange, EPERM},   {Target::kOwnerChange, EPERM},
      {Target::kModeChange, ENOSYS},  {Target::kOwnerChange, ENOSYS},
      {Target::kModeChange, ENOTSUP}, {Target::kOwnerChange, EOPNOTSUPP},
  };
  Fixture fixture(Scenario::kAutomatic);
  fixture.Prepare();
  faults::Disarm();
  ASSERT_EQ(fixture.Run().exit_code, 0);
  const std::string clean_output = fixture.Output();
  const std::vector<std::string> clean_entries = fixture.Entries();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(faults::NameOf(row.target)) + ", errno " + std::to_string(row.error));
    fixture.Prepare();
    faults::Arm({row.target, 1, row.error});
    testing_support::InProcessResult result = fixture.Run();
    EXPECT_EQ(faults::Calls(row.target), 1u) << "the change was tried";
    faults::Disarm();
    EXPECT_EQ(result.runtime_error_line, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(fixture.Output() == clean_output) << "the whole image is saved";
    EXPECT_EQ(fixture.Entries(), clean_entries);
  }
}

// Automatic mode on a terminal: a write that finds the terminal gone (EIO, or
// ENXIO from some devices) leaves the terminal, and the run goes on without
// it, to the whole image.
TEST(InjectedFaults, AutomaticModeOutlivesATerminalThatHasGoneAway) {
  Fixture fixture(Scenario::kAutomatic);
  fixture.Prepare();
  faults::Disarm();
  ASSERT_EQ(fixture.Run().exit_code, 0);
  const std::string clean_output = fixture.Output();
  for (int error : {EIO, ENXIO}) {
    SCOPED_TRACE("errno " + std::to_string(error));
    fixture.Prepare();
    faults::Arm({Target::kScreenWrite, 2, error});
    testing_support::InProcessResult result = fixture.Run();
    unsigned screen_writes = faults::Calls(Target::kScreenWrite);
    faults::Disarm();
    EXPECT_EQ(result.runtime_error_line, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(fixture.Output() == clean_output) << "the whole image is saved";
    EXPECT_EQ(screen_writes, 2u) << "nothing more is written to the terminal";
  }
}

// A patch control file is read a buffer at a time: one of 150000 bytes takes
// three reads that bring bytes and one that finds its end (the image one).
TEST(InjectedFaults, AFileOfSeveralBuffersIsReadABufferAtATime) {
  Fixture fixture(Scenario::kLongFile);
  fixture.Prepare();
  faults::Disarm();
  ASSERT_EQ(fixture.Run().exit_code, 0);
  EXPECT_EQ(faults::Calls(Target::kFileRead), 5u);
}

// The error number of the line and the exit code, for the errors that have a
// number of their own.
TEST(InjectedFaults, ErrorNumbersAreMapped) {
  struct Row {
    Target target;
    unsigned occurrence;  // the image takes the first read, the patch control file two
    int error;
    int number;
    Location location;
  };
  const Row rows[] = {
      {Target::kOutputWrite, 1, ENOSPC, 101, Location::kOutputWrite},
      {Target::kOutputWrite, 1, EDQUOT, 101, Location::kOutputWrite},
      {Target::kOutputWrite, 1, 0, 101, Location::kOutputWrite},  // a short write
      {Target::kOutputWrite, 1, EROFS, 150, Location::kOutputWrite},
      {Target::kFileSync, 1, ENXIO, 152, Location::kOutputClose},
      {Target::kFileSync, 1, ENODEV, 152, Location::kOutputClose},
      {Target::kFileRead, 1, ENOMEDIUM, 152, Location::kImageRead},
      {Target::kFileRead, 1, EIO, 5, Location::kImageRead},
      {Target::kFileRead, 2, EACCES, 13, Location::kLineRead},
      {Target::kFileRead, 3, EBADF, 9, Location::kEndOfFileTest},
  };
  Fixture fixture(Scenario::kAutomatic);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(faults::NameOf(row.target)) + ", errno " + std::to_string(row.error));
    fixture.Prepare();
    faults::Arm({row.target, row.occurrence, row.error});
    testing_support::InProcessResult result = fixture.Run();
    faults::Disarm();
    EXPECT_EQ(result.runtime_error_line, RuntimeErrorLine(row.number, row.location));
    EXPECT_EQ(result.exit_code, row.number);
    EXPECT_TRUE(fixture.Output() == kEarlierOutput) << "the earlier output is kept";
  }
}

}  // namespace
