// The Windows patcher under Wine when the disk fails or the console goes away
// during a save, in automatic mode over an existing output:
// - through windows-probe.exe (the patcher's entry with entries of the table
//   of system calls replaced): each Win32 error at each call of the save, and
//   each console control event at each step of the save;
// - on real disks mapped as a drive letter: a full FAT file system (fusefat),
//   a full tmpfs, a read-only FAT file system and a drive letter that is not
//   mapped, beside the Linux build on the same disk.
// Run by scripts/windows with the Windows build (PARMPATCH_TEST_RUNNER,
// PARMPATCH_TEST_PROGRAMS, PARMPATCH_TEST_SUFFIX, WINEPREFIX); skipped
// otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "examples/image_generator.h"
#include "profiles/release_122i.h"
#include "tests/support/fat_mount.h"
#include "tests/support/process.h"
#include "tests/support/silent_fifo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs_mount.h"
#include "tests/support/work_directory.h"

namespace windows_tests {
namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;

constexpr std::string_view kPatch = "MYID=QX1WIN\r\nCTXT=Windows node\r\nPA09=600\r\n";
// The image under its name, the patch control file and the existing output:
// nothing else may be left in the directory.
const std::set<std::string> kFiles = {"KX122I.BIN", "P.TXT", "OUT.BIN"};
// What windows-probe.exe exits with when the emulated system ended the
// process after the handler returned (STATUS_CONTROL_C_EXIT's low byte).
constexpr int kEndedBySystem = 0x3A;
// A run that takes longer than this has waited for something that never came.
constexpr std::chrono::seconds kLimit{20};
// What windows-probe.exe ends a run with that outlasts its --deadline.
constexpr int kTooLate = 124;

// The console's control events, as the probe names them, and the Linux
// build's exit code for the signal each stands for: close is SIGHUP, logoff
// and shutdown SIGTERM, Ctrl-Break "^C" and 255.
struct ControlEvent {
  const char* name;
  int exit_code;
};
constexpr ControlEvent kControlEvents[] = {
    {"close", 129}, {"logoff", 143}, {"shutdown", 143}, {"break", 255}};

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// windows-probe.exe under test, or empty when the tests do not run under Wine.
fs::path ProbeProgram() {
  fs::path probe = testing_support::UnderTest("windows-probe", {});
  return fs::exists(probe) ? probe : fs::path();
}

#define SKIP_WITHOUT_PROBE()                                                               \
  if (ProbeProgram().empty())                                                              \
  GTEST_SKIP() << "no windows-probe.exe: these tests run under Wine from scripts/windows " \
                  "(PARMPATCH_TEST_RUNNER, PARMPATCH_TEST_PROGRAMS with windows-probe.exe)"

std::string RuntimeErrorLine(int number, const char* location) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", number, location);
  return line;
}

std::set<std::string> Listing(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// parmpatch.exe under test, or empty when the tests do not run under Wine.
fs::path ParmpatchProgram() {
  return testing_support::UnderTest("parmpatch", {});
}

// The event that wakes a wait for a key is set by a noted signal and unset
// again when the signal is cleared and when a run starts: else each later
// wait for a key returns at once, and the key read fails.
TEST(WindowsSignals, TheWakeEventIsUnsetAfterClearAndAtInstall) {
  SKIP_WITHOUT_PROBE();
  testing_support::WorkDirectory dir;
  ProcessResult result =
      testing_support::RunProcessWithin(kLimit, ProbeProgram(), {"--wake-event"}, dir.path());
  EXPECT_EQ(result.out, "after Clear: unset\r\nat Install: unset\r\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

// Output names of 248 to 255 characters, whose temporary file's name would
// grow past 255 without its cut, and a name longer than MAX_PATH (taken with
// the long-path prefix): each is saved whole, read back, and no temporary
// file is left.
TEST(WindowsNames, LongNamesAndNamesBeyondMaxPathAreSaved) {
  if (ParmpatchProgram().empty()) GTEST_SKIP() << "runs under Wine from scripts/windows";
  testing_support::WorkDirectory dir;
  dir.WriteImage(profiles::kRelease122i, 22);
  testing_support::WriteFile(dir / "P.TXT", kPatch);
  fs::path deep = dir.path();
  std::string deep_name;
  for (int i = 0; i < 5; ++i) {
    deep /= std::string(60, static_cast<char>('a' + i));
    deep_name += std::string(60, static_cast<char>('a' + i)) + "\\";
  }
  fs::create_directories(deep);
  const std::vector<std::string> names = {std::string(244, 'N') + ".bin",
                                          std::string(251, 'N') + ".bin", deep_name + "OUT.BIN"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ProcessResult saved = testing_support::RunProcessWithin(
        kLimit, ParmpatchProgram(), {"apply", "-o", name, "KX122I.BIN", "P.TXT"}, dir.path());
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    ProcessResult read =
        testing_support::RunProcessWithin(kLimit, ParmpatchProgram(), {"dump", name}, dir.path());
    EXPECT_EQ(read.exit_code, 0) << read.err;
    EXPECT_NE(read.out.find("MYID=QX1WIN"), std::string::npos) << read.out;
  }
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"KX122I.BIN", "P.TXT", names[0], names[1],
                                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                                                        "aaaaaaaaaaaaaaaaaa"}));
  EXPECT_EQ(Listing(deep), (std::set<std::string>{"OUT.BIN"}));
}

// The image, the patch control file and an earlier output; the new output
// as the Linux build saves it, for comparison.
class WindowsSave : public testing::Test {
 protected:
  void SetUp() override {
    image_ = dir_.WriteImage(profiles::kRelease122i, 21);
    testing_support::WriteFile(dir_ / "P.TXT", kPatch);
    testing_support::TempDir other;
    examples::ImageBytes earlier;
    examples::GenerateImage(profiles::kRelease122i, 22, earlier);
    earlier_.assign(earlier.begin(), earlier.end());
    testing_support::WriteFile(other / "KX122I.BIN", image_);
    testing_support::WriteFile(other / "P.TXT", kPatch);
    ProcessResult linux_run = testing_support::RunProcess(testing_support::BuiltProgramI(),
                                                          {"P.TXT", "NEW.BIN"}, other.path());
    ASSERT_EQ(linux_run.exit_code, 0) << linux_run.err;
    saved_ = testing_support::ReadFile(other / "NEW.BIN");
    ASSERT_EQ(saved_.size(), 32768u);
    ASSERT_NE(saved_, earlier_);
  }

  // Puts the earlier output back as OUT.BIN, and takes away whatever an
  // earlier case left, so that each case's listing is its own.
  void PutEarlierOutput() const {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (!kFiles.contains(entry.path().filename().string())) fs::remove_all(entry.path());
    }
    testing_support::WriteFile(dir_ / "OUT.BIN", earlier_);
  }

  ProcessResult RunProbe(const std::vector<std::string>& options) const {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"i", "P.TXT", "OUT.BIN"});
    return testing_support::RunProcessWithin(kLimit, ProbeProgram(), arguments, dir_.path());
  }

  std::vector<std::uint8_t> Output() const { return testing_support::ReadFile(dir_ / "OUT.BIN"); }

  testing_support::WorkDirectory dir_;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> earlier_;
  std::vector<std::uint8_t> saved_;
};

// The Windows error codes of a failing disk, at each call of the save. The
// numbers are the Linux build's for the same faults (ENOSPC 101, EROFS 150,
// ENODEV 152, others the error's own number); Windows' other device errors
// (ERROR_WRITE_PROTECT 19 to ERROR_GEN_FAILURE 31) are 150 plus DOS's device
// error code. A refused create ends with "cannot create" and 73, as there.
TEST_F(WindowsSave, EachWin32ErrorAtEachCallEndsWithItsNumberAndKeepsTheEarlierOutput) {
  SKIP_WITHOUT_PROBE();
  struct Error {
    unsigned code;
    int number;
    const char* text;  // what "cannot create" shows; empty: the system's text
  };
  const Error errors[] = {
      {112, 101, "No space left on device"},  // ERROR_DISK_FULL
      {39, 101, "No space left on device"},   // ERROR_HANDLE_DISK_FULL
      {19, 150, "Read-only file system"},     // ERROR_WRITE_PROTECT
      {21, 152, "No such device"},            // ERROR_NOT_READY
      {55, 152, "No such device"},            // ERROR_DEV_NOT_EXIST (a stick pulled)
      {23, 154, ""},                          // ERROR_CRC: the device error 4
      {29, 160, ""},                          // ERROR_WRITE_FAULT: the device error 10
      {5, 5, "Permission denied"},            // ERROR_ACCESS_DENIED: its own number
      // Codes above 255, which the line's three digits and the one byte of the
      // exit code cannot hold: a missing medium and a quota as on Linux, any
      // other as the general failure (4352 would show 000 and exit 0).
      {1112, 152, "No such device"},           // ERROR_NO_MEDIA_IN_DRIVE
      {1167, 152, "No such device"},           // ERROR_DEVICE_NOT_CONNECTED (not 143)
      {1295, 101, "No space left on device"},  // ERROR_DISK_QUOTA_EXCEEDED
      {4352, 162, ""},                         // ERROR_REMOTE_STORAGE_MEDIA_ERROR
  };
  struct Call {
    const char* fail;      // --fail's CALL and what follows the code
    const char* location;  // where the Runtime error line says it stopped; null: at the create
  };
  const Call calls[] = {
      {"WriteFile,%u,temporary", "0003:0230"},
      {"FlushFileBuffers,%u,temporary", "0003:0250"},
      {"MoveFileExW,%u", "0003:0250"},
      {"CreateFileW,%u,temporary", nullptr},  // the temporary file's create
      // The existing output's check for writing, after the console (CONOUT$),
      // the image and the patch control file.
      {"CreateFileW,%u,4", nullptr},
  };
  for (const Call& call : calls) {
    for (const Error& error : errors) {
      char option[64];
      std::snprintf(option, sizeof option, (std::string("--fail=") + call.fail).c_str(),
                    error.code);
      SCOPED_TRACE(option);
      PutEarlierOutput();
      ProcessResult result = RunProbe({option});
      if (call.location != nullptr) {
        EXPECT_EQ(result.out, RuntimeErrorLine(error.number, call.location));
        EXPECT_EQ(result.exit_code, error.number) << result.err;
        EXPECT_TRUE(result.err.ends_with("saving: OUT.BIN\n")) << result.err;
      } else {
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.exit_code, 73) << result.err;
        std::string refusal = std::string("\ncannot create OUT.BIN: ") + error.text;
        EXPECT_NE(result.err.find(refusal), std::string::npos) << result.err;
        EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
      }
      EXPECT_TRUE(Output() == earlier_) << "the earlier output is kept";
      EXPECT_EQ(Listing(dir_.path()), kFiles) << "no temporary file is left";
    }
  }
}

// The console's control events, delivered as the system delivers them (on a
// thread of the handler's own) when the save reaches each of its calls: the
// run ends through the program entry, before the handler's wait is over,
// with the Linux build's code for the signal the event stands for (close:
// SIGHUP 129; logoff, shutdown: SIGTERM 143; Ctrl-Break: "^C" and 255). The
// output then holds the earlier image or the complete new one.
TEST_F(WindowsSave, EachControlEventAtEachStepOfTheSaveEndsTheRunCleanly) {
  SKIP_WITHOUT_PROBE();
  const char* const moments[] = {"CreateFileW", "WriteFile", "FlushFileBuffers", "MoveFileExW"};
  // Held: the call goes on once the handler has noted the event; going on:
  // at once, beside the handler.
  const char* const waits[] = {"", ",go"};
  for (const ControlEvent& event : kControlEvents) {
    for (const char* moment : moments) {
      for (const char* wait : waits) {
        std::string option = std::string("--event=") + event.name + "," + moment + wait;
        SCOPED_TRACE(option);
        PutEarlierOutput();
        ProcessResult result = RunProbe({option});
        EXPECT_NE(result.exit_code, kEndedBySystem)
            << "the run was still going when the handler returned: " << result.err;
        std::vector<std::uint8_t> output = Output();
        // Not held, the event may be noted only after the run's last look
        // for one, at the end of the completed save: the run ends as done.
        bool noted_too_late = *wait != '\0' && result.exit_code == 0 && output == saved_;
        if (!noted_too_late) {
          EXPECT_EQ(result.exit_code, event.exit_code) << result.err;
        }
        EXPECT_EQ(result.out, "");
        bool break_shown = result.err.ends_with("^C\n");
        EXPECT_EQ(break_shown, result.exit_code == 255) << result.err;
        EXPECT_TRUE(output == earlier_ || output == saved_)
            << "OUT.BIN holds " << output.size() << " bytes, neither image";
        EXPECT_EQ(Listing(dir_.path()), kFiles) << "no temporary file is left";
      }
    }
  }
}

// Fills a pipe until it takes nothing more; how many bytes it took.
std::size_t Fill(int descriptor) {
  int flags = ::fcntl(descriptor, F_GETFL);
  ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  std::string block(4096, 'f');
  std::size_t filled = 0;
  for (ssize_t count; (count = ::write(descriptor, block.data(), block.size())) > 0;)
    filled += static_cast<std::size_t>(count);
  ::fcntl(descriptor, F_SETFL, flags);
  return filled;
}

// What is left in a pipe whose writers have gone.
std::string Drain(int descriptor) {
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char buffer[4096];
  for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(count));
  return bytes;
}

// The console's control events while the run waits in a call that nothing
// else ends, there once the call waits (the probe's "pipe,go"): the read of
// a patch control file that is a FIFO whose writer sends nothing, and a
// screen line's write to a standard error that is a full pipe nobody reads
// (without a console the screen's lines go there). The run ends by itself,
// well within the handler's wait (the probe's deadline, half of it), with
// the code of the signal the event stands for, as in a save; nothing is
// saved, the earlier output stays.
TEST_F(WindowsSave, EachControlEventDuringACallThatWaitsEndsTheRunCleanly) {
  SKIP_WITHOUT_PROBE();
  enum class Wait { kFifoRead, kFullStandardError };
  for (Wait wait : {Wait::kFifoRead, Wait::kFullStandardError}) {
    bool read = wait == Wait::kFifoRead;
    for (const ControlEvent& event : kControlEvents) {
      std::string option =
          std::string("--event=") + event.name + (read ? ",ReadFile" : ",WriteFile") + ",go,pipe";
      SCOPED_TRACE(option);
      PutEarlierOutput();
      std::string patch = "P.TXT";
      std::optional<testing_support::SilentFifo> fifo;
      if (read) {
        patch = "WAIT.TXT";
        fifo.emplace(dir_ / patch);
        ASSERT_TRUE(fifo->Held());
      }
      // Standard output and, for the read, standard error: files of their own.
      testing_support::TempDir capture;
      int screen[2] = {-1, -1};
      std::size_t filled = 0;
      if (read) {
        screen[1] =
            ::open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      } else {
        ASSERT_EQ(::pipe2(screen, O_CLOEXEC), 0);
        filled = Fill(screen[1]);
      }
      int out = ::open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(screen[1], 0);
      ASSERT_GE(out, 0);
      pid_t pid = testing_support::StartProcess(ProbeProgram(),
                                                {option, "--deadline=2000", "i", patch, "OUT.BIN"},
                                                dir_.path(), out, screen[1]);
      ::close(out);
      if (!read) ::close(screen[1]);
      int exit_code = testing_support::WaitWithin(pid, kLimit);
      if (read) ::close(screen[1]);
      if (fifo) fifo->Close();
      EXPECT_NE(exit_code, kEndedBySystem) << "the run was still going when the handler returned";
      EXPECT_NE(exit_code, kTooLate) << "the run did not end within 2 s of the event";
      EXPECT_EQ(exit_code, event.exit_code);
      EXPECT_EQ(testing_support::ReadText(capture / "out"), "");
      if (read) {
        std::string err = testing_support::ReadText(capture / "err");
        // The event came during the read: its line is the last before "^C".
        std::string end =
            event.exit_code == 255 ? "reading: WAIT.TXT\n^C\n" : "reading: WAIT.TXT\n";
        EXPECT_TRUE(err.ends_with(end)) << err;
      } else {
        // The write never got through: the pipe holds what filled it.
        std::string left = Drain(screen[0]);
        ::close(screen[0]);
        EXPECT_EQ(left.size(), filled);
        EXPECT_EQ(left.find_first_not_of('f'), std::string::npos) << "the screen got through";
      }
      EXPECT_TRUE(Output() == earlier_) << "the earlier output is kept";
      std::set<std::string> files = kFiles;
      if (read) files.insert(patch);
      EXPECT_EQ(Listing(dir_.path()), files) << "no temporary file is left";
    }
  }
}

// A hidden file beside the output that has the name of a temporary file
// without its random part (once every save over an existing output used
// ".OUT.BIN", so that a run killed during a save left a file that refused
// every later one with "File exists"): the save goes on, and leaves it alone.
// Runs with the programs under test, the Linux build's too.
TEST_F(WindowsSave, AFileNamedAsATemporaryFileWithoutItsRandomPartDoesNotStopTheSave) {
  PutEarlierOutput();
  const std::string kStale = "the leftover of a run that was killed";
  testing_support::WriteFile(dir_ / ".OUT.BIN", kStale);
  ProcessResult result = testing_support::RunProcessWithin(kLimit, testing_support::ProgramI(),
                                                           {"P.TXT", "OUT.BIN"}, dir_.path());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(Output() == saved_) << "the new image is saved";
  EXPECT_EQ(testing_support::ReadText(dir_ / ".OUT.BIN"), kStale);
  std::set<std::string> files = kFiles;
  files.insert(".OUT.BIN");
  EXPECT_EQ(Listing(dir_.path()), files);
}

// A disk so slow that the run cannot end within the handler's wait (the
// call takes 5 s, the handler waits 4): the system ends the process when the
// handler returns, and the handler has removed the unfinished temporary file
// before that; the earlier output stays. Also when the close comes just
// after the temporary file is created, before its removal is armed: the
// handler waits until it is armed.
TEST_F(WindowsSave, AtACloseThatTheRunCannotMeetTheHandlerRemovesTheTemporaryFile) {
  SKIP_WITHOUT_PROBE();
  struct Case {
    const char* event;
    const char* slow;
  };
  for (const Case& c : {Case{"--event=close,FlushFileBuffers,go", "--slow=FlushFileBuffers,5000"},
                        Case{"--event=close,CreateFileW,go,after", "--slow=CreateFileW,5000"}}) {
    SCOPED_TRACE(c.event);
    PutEarlierOutput();
    ProcessResult result = RunProbe({c.event, c.slow});
    EXPECT_EQ(result.exit_code, kEndedBySystem) << result.err;
    EXPECT_TRUE(Output() == earlier_) << "the earlier output is kept";
    EXPECT_EQ(Listing(dir_.path()), kFiles) << "no temporary file is left";
  }
}

// A drive letter of the Wine prefix that stands for a directory, for the
// lifetime of the object.
class DriveLetter {
 public:
  DriveLetter(char letter, const fs::path& target)
      : link_(fs::path(Setting("WINEPREFIX")) / "dosdevices" / (std::string(1, letter) + ":")) {
    fs::create_directory_symlink(target, link_);
  }
  ~DriveLetter() { fs::remove(link_); }
  DriveLetter(const DriveLetter&) = delete;
  DriveLetter& operator=(const DriveLetter&) = delete;

 private:
  fs::path link_;
};

// The Windows program and this build's on the same disk: the Windows one
// saves to DRIVE\OUT.BIN, the Linux one to DIRECTORY\OUT.BIN.
class RealDisks : public WindowsSave {
 protected:
  void SetUp() override {
    if (Setting("WINEPREFIX").empty() || !testing_support::ThroughRunner())
      GTEST_SKIP() << "runs the Windows build under Wine from scripts/windows (WINEPREFIX, "
                      "PARMPATCH_TEST_RUNNER, PARMPATCH_TEST_PROGRAMS)";
    WindowsSave::SetUp();
    fs::remove(dir_ / "OUT.BIN");
  }

  ProcessResult RunWindows(const std::string& output) const {
    return testing_support::RunProcessWithin(kLimit, testing_support::ProgramI(), {"P.TXT", output},
                                             dir_.path());
  }
  ProcessResult RunLinux(const std::string& output) const {
    return testing_support::RunProcessWithin(kLimit, testing_support::BuiltProgramI(),
                                             {"P.TXT", output}, dir_.path());
  }
};

// Fills the disk: no further cluster is free.
void Fill(const fs::path& directory) {
  FILE* filler = std::fopen((directory / "FILL").c_str(), "wb");
  ASSERT_NE(filler, nullptr);
  std::vector<char> block(4096, 'F');
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
         std::fflush(filler) == 0) {
  }
  std::fclose(filler);
}

// A full FAT file system: the save stops with a Runtime error and the earlier
// output stays. fusefat refuses a write for which no cluster is free with
// EPERM, not ENOSPC (a Linux build there shows Runtime error 001); Wine takes
// EPERM as ERROR_ACCESS_DENIED, and the Windows program shows 005.
TEST_F(RealDisks, AFullFatDiskStopsTheSaveAndKeepsTheEarlierOutput) {
  testing_support::FatMount fat(dir_ / "FAT");
  if (!fat.mounted()) GTEST_SKIP() << fat.reason();
  testing_support::WriteFile(dir_ / "FAT" / "OUT.BIN", earlier_);
  Fill(dir_ / "FAT");
  DriveLetter q('q', dir_ / "FAT");
  ProcessResult windows = RunWindows("Q:\\OUT.BIN");
  EXPECT_EQ(windows.out, RuntimeErrorLine(5, "0003:0230"));
  EXPECT_EQ(windows.exit_code, 5) << windows.err;
  EXPECT_TRUE(windows.err.ends_with("saving: Q:\\OUT.BIN\n")) << windows.err;
  EXPECT_TRUE(testing_support::ReadFile(dir_ / "FAT" / "OUT.BIN") == earlier_);
  EXPECT_EQ(Listing(dir_ / "FAT"), (std::set<std::string>{"FILL", "OUT.BIN"}));
  ProcessResult linux_run = RunLinux("FAT\\OUT.BIN");
  EXPECT_EQ(linux_run.out, RuntimeErrorLine(1, "0003:0230"));
  EXPECT_EQ(linux_run.exit_code, 1) << linux_run.err;
  EXPECT_EQ(Listing(dir_ / "FAT"), (std::set<std::string>{"FILL", "OUT.BIN"}));
}

// A full disk that says so (ENOSPC, which Wine gives as ERROR_DISK_FULL):
// Runtime error 101 and its exit code, as the Linux build on the same disk.
TEST_F(RealDisks, AFullDiskStopsTheSaveWith101AsTheLinuxBuildDoes) {
  testing_support::TmpfsMount full(dir_ / "FULL", "16k");  // less than an image
  if (!full.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << full.reason() << ")";
  const std::string kEarlier = "an earlier output, to be kept";
  testing_support::WriteFile(dir_ / "FULL" / "OUT.BIN", kEarlier);
  DriveLetter q('q', dir_ / "FULL");
  ProcessResult windows = RunWindows("Q:\\OUT.BIN");
  ProcessResult linux_run = RunLinux("FULL\\OUT.BIN");
  EXPECT_EQ(windows.out, RuntimeErrorLine(101, "0003:0230"));
  EXPECT_EQ(windows.out, linux_run.out);
  EXPECT_EQ(windows.exit_code, 101) << windows.err;
  EXPECT_EQ(windows.exit_code, linux_run.exit_code) << linux_run.err;
  EXPECT_TRUE(windows.err.ends_with("saving: Q:\\OUT.BIN\n")) << windows.err;
  EXPECT_EQ(testing_support::ReadText(dir_ / "FULL" / "OUT.BIN"), kEarlier);
  EXPECT_EQ(Listing(dir_ / "FULL"), (std::set<std::string>{"OUT.BIN"}));
}

// A read-only FAT file system: Wine 8 gives its EROFS as ERROR_ACCESS_DENIED,
// not ERROR_WRITE_PROTECT, so the create is refused as "Permission denied"
// where the Linux build says "Read-only file system"; both with 73 and
// nothing written.
TEST_F(RealDisks, AReadOnlyFatDiskRefusesTheCreateWith73) {
  testing_support::FatMount fat(dir_ / "FAT");
  if (!fat.mounted()) GTEST_SKIP() << fat.reason();
  testing_support::WriteFile(dir_ / "FAT" / "OUT.BIN", earlier_);
  ASSERT_TRUE(fat.RemountReadOnly()) << fat.reason();
  DriveLetter q('q', dir_ / "FAT");
  for (const char* name : {"OUT.BIN", "NEW.BIN"}) {
    SCOPED_TRACE(name);
    ProcessResult windows = RunWindows(std::string("Q:\\") + name);
    EXPECT_EQ(windows.exit_code, 73) << windows.err;
    EXPECT_EQ(windows.out, "");
    EXPECT_TRUE(
        windows.err.ends_with(std::string("\ncannot create Q:\\") + name + ": Permission denied\n"))
        << windows.err;
    ProcessResult linux_run = RunLinux(std::string("FAT\\") + name);
    EXPECT_EQ(linux_run.exit_code, 73) << linux_run.err;
    EXPECT_TRUE(linux_run.err.ends_with(std::string("\ncannot create FAT\\") + name +
                                        ": Read-only file system\n"))
        << linux_run.err;
    EXPECT_TRUE(testing_support::ReadFile(dir_ / "FAT" / "OUT.BIN") == earlier_);
    EXPECT_EQ(Listing(dir_ / "FAT"), (std::set<std::string>{"OUT.BIN"}));
  }
}

// A drive letter that stands for nothing is refused as a missing directory
// is on Linux: "No such file or directory" and 73, nothing written.
TEST_F(RealDisks, ADriveLetterThatIsNotMappedIsRefusedAsAMissingDirectory) {
  fs::path letter = fs::path(Setting("WINEPREFIX")) / "dosdevices" / "r:";
  if (fs::exists(fs::symlink_status(letter))) GTEST_SKIP() << "R: is mapped in this Wine prefix";
  ProcessResult windows = RunWindows("R:\\OUT.BIN");
  ProcessResult linux_run = RunLinux("NODIR\\OUT.BIN");
  EXPECT_EQ(windows.exit_code, 73) << windows.err;
  EXPECT_EQ(windows.exit_code, linux_run.exit_code);
  EXPECT_EQ(windows.out, "");
  EXPECT_TRUE(windows.err.ends_with("\ncannot create R:\\OUT.BIN: No such file or directory\n"))
      << windows.err;
  EXPECT_TRUE(
      linux_run.err.ends_with("\ncannot create NODIR\\OUT.BIN: No such file or directory\n"))
      << linux_run.err;
  EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"KX122I.BIN", "P.TXT"}));
}

}  // namespace
}  // namespace windows_tests
