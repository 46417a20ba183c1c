// Signals and waits, against the built programs without a terminal: every
// signal that would end the process, at seeded random moments of a run of
// 127 saves, leaves no temporary file and no partial image; a signal ignored
// at start stays ignored; a write that blocks (a FIFO nobody reads, a full
// standard error) ends at once on SIGTERM or SIGINT; a standard error made
// non-blocking is waited for; the watch of a directory for names in other
// letter case is gone before the last save; a file size limit and a crash
// end the run cleanly, the crash without a core file.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "tests/process/process_fixture.h"
#include "tests/support/process_state.h"

namespace process_tests {
namespace {

using namespace std::chrono_literals;
using testing_support::Eventually;
using testing_support::ExitCodeOf;
using testing_support::IoCount;
using testing_support::ProcessState;
using testing_support::StartProcess;
using testing_support::StatusField;
using testing_support::WaitWithin;

bool InSignalSet(const std::string& hex_mask, int signal_number) {
  if (hex_mask.empty()) return false;
  unsigned long long mask = std::stoull(hex_mask, nullptr, 16);
  return (mask >> (signal_number - 1)) & 1u;
}

// The program has set up its signal handling and sleeps in a wait.
bool WaitingWithHandlers(pid_t pid) {
  return ProcessState(pid) == 'S' && InSignalSet(StatusField(pid, "SigCgt"), SIGTERM);
}

class WaitsAndSignals : public ProcessTest {
 protected:
  // The program with standard output and standard error going to the given
  // descriptors (a file of the test directory when -1).
  pid_t Start(const std::vector<std::string>& arguments, int err_fd = -1,
              const fs::path& program = {}) {
    int out = ::open((dir() / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = err_fd >= 0
                  ? err_fd
                  : ::open((dir() / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid =
        StartProcess(program.empty() ? GetParam().binary() : program, arguments, dir(), out, err);
    ::close(out);
    if (err_fd < 0) ::close(err);
    return pid;
  }
  std::string Screen() const { return testing_support::ReadText(dir() / "stderr.txt"); }
  std::string Stdout() const { return testing_support::ReadText(dir() / "stdout.txt"); }

  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const std::string& name : Listing()) {
      if (name.starts_with(".")) found.push_back(name);
    }
    return found;
  }

  // A FIFO as the patch control file; Feed opens it for writing once the
  // program has opened it for reading (a writer that does not block can only
  // open it then).
  void MakeFifo(const std::string& name) { ASSERT_EQ(::mkfifo((dir() / name).c_str(), 0600), 0); }
  int WriterOnceReadBy(const std::string& name) {
    int writer = -1;
    EXPECT_TRUE(Eventually([&] {
      writer = ::open((dir() / name).c_str(), O_WRONLY | O_NONBLOCK);
      return writer >= 0;
    })) << "the program did not open "
        << name;
    return writer;
  }
};

struct Answer {
  int signal_number;
  const char* name;
};

// The signals whose default action ends the process, written down apart
// from the program's own list.
std::vector<Answer> EndingSignals() {
  return {{SIGHUP, "SIGHUP"},           {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"},
          {SIGILL, "SIGILL"},           {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"},
          {SIGBUS, "SIGBUS"},           {SIGFPE, "SIGFPE"},       {SIGUSR1, "SIGUSR1"},
          {SIGSEGV, "SIGSEGV"},         {SIGUSR2, "SIGUSR2"},     {SIGALRM, "SIGALRM"},
          {SIGTERM, "SIGTERM"},         {SIGSTKFLT, "SIGSTKFLT"}, {SIGXCPU, "SIGXCPU"},
          {SIGVTALRM, "SIGVTALRM"},     {SIGPROF, "SIGPROF"},     {SIGPOLL, "SIGPOLL"},
          {SIGPWR, "SIGPWR"},           {SIGSYS, "SIGSYS"},       {SIGRTMIN, "SIGRTMIN"},
          {SIGRTMIN + 7, "SIGRTMIN+7"}, {SIGRTMAX, "SIGRTMAX"}};
}

TEST_P(WaitsAndSignals, EverySignalThatEndsTheProcessLeavesNothingUnfinished) {
  constexpr int kPairs = 127;
  constexpr int kRunsPerSignal = 2;
  WriteImage(23);
  Write("P.TXT", "MYID=QX1SIG\r\nPWRD=" + std::string(80, 'P') + "\r\n");
  std::vector<std::string> arguments;
  for (int pair = 1; pair <= kPairs; ++pair) {
    arguments.push_back("P.TXT");
    arguments.push_back("O" + std::to_string(pair));
  }
  ASSERT_EQ(Run({"P.TXT", "REFERENCE"}).exit_code, 0);
  const std::vector<std::uint8_t> reference = Read("REFERENCE.bin");
  auto saved_name = [](int pair) { return "O" + std::to_string(pair) + ".bin"; };

  // Each one is caught, not merely met by its default action (which would
  // end the process with the same exit code, and leave the temporary file).
  {
    MakeFifo("WAIT.TXT");
    pid_t pid = Start({"WAIT.TXT", "OUT"});
    int writer = WriterOnceReadBy("WAIT.TXT");
    ASSERT_TRUE(Eventually([&] { return WaitingWithHandlers(pid); }));
    std::string caught = StatusField(pid, "SigCgt");
    for (const Answer& answer : EndingSignals()) {
      EXPECT_TRUE(InSignalSet(caught, answer.signal_number)) << answer.name << " is not caught";
    }
    ::kill(pid, SIGKILL);
    WaitWithin(pid, 20s);
    ::close(writer);
  }

  std::mt19937 random(8);  // the same moments every time
  for (const Answer& answer : EndingSignals()) {
    int interrupted = 0;
    for (int run = 0; run < kRunsPerSignal; ++run) {
      // The moment: once the first `after` images are saved (0: at once).
      int after = static_cast<int>(random() % 65);
      SCOPED_TRACE(std::string(answer.name) + " after " + std::to_string(after) + " saves");
      for (int pair = 1; pair <= kPairs; ++pair) fs::remove(dir() / saved_name(pair));
      pid_t pid = Start(arguments);
      int status = 0;
      bool ended = false;
      while (after > 0 && !fs::exists(dir() / saved_name(after))) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
          ended = true;
          break;
        }
        std::this_thread::sleep_for(100us);  // the program needs the processor more
      }
      int exit_code = 0;
      if (ended) {
        exit_code = ExitCodeOf(status);
      } else {
        ::kill(pid, answer.signal_number);
        exit_code = WaitWithin(pid, 20s);
      }
      // Answered by the program (SIGINT as Ctrl-Break), or by the signal
      // itself before the program set up its answers, or the run was over.
      int answered = answer.signal_number == SIGINT ? 255 : 128 + answer.signal_number;
      EXPECT_TRUE(exit_code == answered || exit_code == 128 + answer.signal_number ||
                  exit_code == 0)
          << exit_code;
      if (exit_code != 0) ++interrupted;
      int saved = 0;
      while (saved < kPairs && fs::exists(dir() / saved_name(saved + 1))) ++saved;
      for (int pair = 1; pair <= saved; ++pair) {
        ASSERT_TRUE(Read(saved_name(pair)) == reference) << pair << " is not the whole image";
      }
      for (const std::string& name : Listing()) {
        if (name.starts_with("O") && name.ends_with(".bin")) {
          EXPECT_LE(std::stoi(name.substr(1)), saved) << "outputs are saved in order";
        }
      }
      EXPECT_EQ(Temporaries(), std::vector<std::string>{});
      EXPECT_EQ(Listing().count("core"), 0u);
      if (exit_code == 0) {
        EXPECT_EQ(saved, kPairs);
      }
    }
    EXPECT_GT(interrupted, 0) << answer.name << ": no run was interrupted, the test proved nothing";
  }
}

// nohup: SIGHUP ignored when the program starts stays ignored; the run
// goes on to its end.
TEST_P(WaitsAndSignals, ASignalIgnoredAtStartStaysIgnored) {
  WriteImage(24);
  MakeFifo("P.TXT");
  std::vector<std::string> arguments{GetParam().binary().string(), "P.TXT", "OUT"};
  pid_t pid = Start(arguments, -1, "/usr/bin/nohup");
  int writer = WriterOnceReadBy("P.TXT");
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(Eventually([&] { return WaitingWithHandlers(pid); }));
  EXPECT_TRUE(InSignalSet(StatusField(pid, "SigIgn"), SIGHUP));
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  std::string content = "MYID=QX1HUP\r\n";
  ASSERT_EQ(::write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(writer);
  EXPECT_EQ(WaitWithin(pid, 20s), 0) << Screen();
  EXPECT_EQ(Read("OUT.bin").size(), 32768u);
}

// Fills a pipe (or FIFO) until it takes nothing more.
void Fill(int descriptor) {
  int flags = ::fcntl(descriptor, F_GETFL);
  ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  std::string block(4096, 'f');
  while (::write(descriptor, block.data(), block.size()) > 0) {
  }
  ::fcntl(descriptor, F_SETFL, flags);
}

// A write that blocks: the output a FIFO whose reader reads nothing, or
// standard error a pipe nobody empties. SIGTERM, SIGINT and SIGHUP end the
// run at once, cleaned up.
TEST_P(WaitsAndSignals, AWriteThatBlocksEndsOnASignal) {
  WriteImage(25);
  Write("p.txt", "MYID=QX1BLK\r\n");
  ASSERT_EQ(::mkfifo((dir() / "OUT.bin").c_str(), 0600), 0);
  for (const char* blocked : {"the output FIFO", "standard error"}) {
    for (auto [signal_number, exit_code] :
         {std::pair{SIGTERM, 143}, std::pair{SIGINT, 255}, std::pair{SIGHUP, 129}}) {
      SCOPED_TRACE(std::string(blocked) + ", signal " + std::to_string(signal_number));
      int fifo = ::open((dir() / "OUT.bin").c_str(), O_RDWR);  // a reader that does not read
      ASSERT_GE(fifo, 0);
      Fill(fifo);
      int pipe_ends[2] = {-1, -1};
      bool on_stderr = std::string(blocked) == "standard error";
      if (on_stderr) {
        ASSERT_EQ(::pipe(pipe_ends), 0);
        Fill(pipe_ends[1]);
      }
      pid_t pid = Start({"p.txt", "OUT"}, on_stderr ? pipe_ends[1] : -1);
      if (on_stderr) ::close(pipe_ends[1]);
      ASSERT_TRUE(Eventually([&] {
        return WaitingWithHandlers(pid) && (on_stderr || Screen().ends_with("saving: OUT.bin\n"));
      })) << Screen();
      ASSERT_EQ(::kill(pid, signal_number), 0);
      EXPECT_EQ(WaitWithin(pid, 20s), exit_code);
      EXPECT_EQ(Temporaries(), std::vector<std::string>{});
      EXPECT_TRUE(fs::is_fifo(dir() / "OUT.bin"));
      ::close(fifo);
      if (on_stderr) ::close(pipe_ends[0]);
    }
  }
}

// Standard error a pipe whose reader has gone while the program waited for
// its patch control file: the next screen write, the "saving: " line, fails
// with EPIPE. The run ends with its "Runtime error " line and removes the
// temporary file; SIGPIPE, which would kill the process in the middle of the
// save, is ignored.
TEST_P(WaitsAndSignals, AStandardErrorWhoseReaderHasGoneEndsWithTheRuntimeErrorLine) {
  WriteImage(29);
  MakeFifo("P.TXT");
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);  // the program holds no reader of its own
  pid_t pid = Start({"P.TXT", "OUT"}, pipe_ends[1]);
  ::close(pipe_ends[1]);
  int writer = WriterOnceReadBy("P.TXT");
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(Eventually([&] { return WaitingWithHandlers(pid); }));
  ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  std::string screen(4096, '\0');
  screen.resize(static_cast<std::size_t>(
      std::max<ssize_t>(0, ::read(pipe_ends[0], screen.data(), screen.size()))));
  EXPECT_TRUE(screen.ends_with("reading: P.TXT\n")) << screen;
  ::close(pipe_ends[0]);
  std::string content = "MYID=QX1EPI\r\n";
  ASSERT_EQ(::write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(writer);
  EXPECT_EQ(WaitWithin(pid, 20s), 32) << "141 is death by SIGPIPE";
  EXPECT_TRUE(Stdout().starts_with("Runtime error 032 at ")) << Stdout();
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir() / "OUT.bin"));
}

// A standard error that someone made non-blocking and that is full for a
// while: the program waits for room, as it would on a blocking one, and does
// not take it for a failed write.
TEST_P(WaitsAndSignals, ANonBlockingStandardErrorIsWaitedFor) {
  WriteImage(26);
  Write("p.txt", "MYID=QX1NBL\r\n");
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  Fill(pipe_ends[1]);
  ::fcntl(pipe_ends[1], F_SETFL, ::fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
  pid_t pid = Start({"p.txt", "OUT"}, pipe_ends[1]);
  ::close(pipe_ends[1]);
  ASSERT_TRUE(Eventually([&] { return WaitingWithHandlers(pid); }));
  std::string screen = testing_support::Drain(pipe_ends[0]);
  EXPECT_EQ(WaitWithin(pid, 20s), 0);
  EXPECT_EQ(Stdout(), "");
  EXPECT_TRUE(screen.ends_with("reading: p.txt\nsaving: OUT.bin\n"))
      << screen.substr(screen.size() - 200);
  EXPECT_EQ(Read("OUT.bin").size(), 32768u);
}

// How many watches of inotify the process holds, by its /proc files.
std::size_t InotifyWatches(pid_t pid) {
  std::size_t watches = 0;
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fdinfo", error)) {
    std::ifstream info(entry.path());
    for (std::string line; std::getline(info, line);) {
      if (line.starts_with("inotify wd:")) ++watches;
    }
  }
  return watches;
}

// A run that looks up new names watches their directory for names in other
// letter case until its last output is created, and no longer: the watch
// that the system frees only after a wait is gone during the last save, so
// that the end of the run does not wait for it. Standard error, full, holds
// the program at the last save's "saving: " line.
TEST_P(WaitsAndSignals, TheDirectoryIsWatchedUntilTheLastOutputIsCreated) {
  if (testing_support::ThroughRunner()) GTEST_SKIP() << "Linux's case-sensitive names";
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  WriteImage(27);
  Write("a.txt", "MYID=QX1AAA\r\n");
  MakeFifo("b.txt");
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  pid_t pid = Start({"a.txt", "FIRST", "b.txt", "SECOND"}, pipe_ends[1]);
  int writer = WriterOnceReadBy("b.txt");
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(
      Eventually([&] { return WaitingWithHandlers(pid) && fs::exists(dir() / "FIRST.bin"); }));
  EXPECT_EQ(InotifyWatches(pid), 1u) << "the first pair's lookup watches the directory";
  Fill(pipe_ends[1]);
  ::close(pipe_ends[1]);
  std::string content = "MYID=QX1BBB\r\n";
  ASSERT_EQ(::write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(writer);
  ASSERT_TRUE(Eventually([&] { return WaitingWithHandlers(pid) && Temporaries().size() == 1; }));
  EXPECT_EQ(InotifyWatches(pid), 0u) << "the last save holds no watch";
  std::thread reader([&] { testing_support::Drain(pipe_ends[0]); });
  EXPECT_EQ(WaitWithin(pid, 20s), 0);
  reader.join();
  std::vector<std::uint8_t> saved = Read("SECOND.bin");
  ASSERT_EQ(saved.size(), 32768u);
  EXPECT_EQ(std::string(saved.begin() + expected::kMyid, saved.begin() + expected::kMyid + 6),
            "QX1BBB");
}

// ulimit -f 16: the write fails (EFBIG) instead of the process being killed
// by SIGXFSZ; the run ends with its "Runtime error " line, the earlier image
// kept and no part of the new one left.
TEST_P(WaitsAndSignals, AFileSizeLimitEndsWithTheRuntimeErrorLine) {
  WriteImage(27);
  Write("p.txt", "MYID=QX1BIG\r\n");
  Write("OUT.bin", "an earlier image");
  pid_t pid = Start({"-c", "ulimit -f 16 && exec \"$0\" p.txt OUT", GetParam().binary().string()},
                    -1, "/bin/sh");
  EXPECT_EQ(WaitWithin(pid, 20s), 27);
  EXPECT_EQ(Stdout(), "Runtime error 027 at 0003:0230.\r\n");
  EXPECT_EQ(testing_support::ReadText(dir() / "OUT.bin"), "an earlier image");
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// A UTF-8 byte-order mark that reaches the program in parts (a FIFO, the
// first byte written alone) is passed over all the same: the first line is
// read and its setting applied.
TEST_P(WaitsAndSignals, AByteOrderMarkThatComesInPartsIsPassedOver) {
  SKIP_IF_PROC_FILES_ARE_HIDDEN();
  WriteImage(29);
  MakeFifo("P.TXT");
  pid_t pid = Start({"P.TXT", "OUT"});
  int writer = WriterOnceReadBy("P.TXT");
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(Eventually([&] { return WaitingWithHandlers(pid); }));
  long long before = IoCount(pid, "rchar:");
  ASSERT_EQ(::write(writer, "\xEF", 1), 1);
  // It has taken the first byte and waits for more.
  ASSERT_TRUE(
      Eventually([&] { return IoCount(pid, "rchar:") == before + 1 && WaitingWithHandlers(pid); }));
  const std::string rest = "\xBB\xBFMYID=QX1FIF\r\n";
  ASSERT_EQ(::write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(writer);
  EXPECT_EQ(WaitWithin(pid, 20s), 0) << Screen();
  std::vector<std::uint8_t> saved = Read("OUT.bin");
  ASSERT_EQ(saved.size(), 32768u);
  EXPECT_EQ(std::string(saved.begin() + expected::kMyid, saved.begin() + expected::kMyid + 6),
            "QX1FIF");
}

// With core files enabled, a crash (here SIGSEGV from outside while the
// program waits for its patch control file) writes no core file: the process
// is not dumpable, so no core holds the password.
TEST_P(WaitsAndSignals, ACrashLeavesNoCoreFile) {
  // Only where a process that may dump does dump can the test show anything.
  pid_t control = Start({"-c", "ulimit -c unlimited && kill -SEGV $$"}, -1, "/bin/sh");
  int status = 0;
  ::waitpid(control, &status, 0);
  for (const std::string& name : Listing()) {
    if (name.starts_with("core")) fs::remove(dir() / name);
  }
  if (!WIFSIGNALED(status) || !WCOREDUMP(status)) {
    GTEST_SKIP() << "this machine writes no core files (core size limit or kernel.core_pattern)";
  }
  WriteImage(28);
  MakeFifo("P.TXT");
  pid_t pid =
      Start({"-c", "ulimit -c unlimited && exec \"$0\" P.TXT OUT", GetParam().binary().string()},
            -1, "/bin/sh");
  int writer = WriterOnceReadBy("P.TXT");
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(Eventually([&] { return WaitingWithHandlers(pid); }));
  ASSERT_EQ(::kill(pid, SIGSEGV), 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  EXPECT_FALSE(WCOREDUMP(status)) << "a core file was written";
  for (const std::string& name : Listing()) EXPECT_FALSE(name.starts_with("core")) << name;
}

INSTANTIATE_TEST_SUITE_P(Programs, WaitsAndSignals, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
