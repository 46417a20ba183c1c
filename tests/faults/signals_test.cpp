// SIGINT and SIGTERM in the middle of a run of many saves: whenever the
// signal lands, every image under an output name is complete, the outputs
// that exist are the first pairs' in order, and no temporary file stays.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/process/process_fixture.h"

namespace process_tests {
namespace {

using SignalDuringSaves = ProcessTest;

constexpr int kPairs = 120;

// Starts the program without a terminal, waits, sends the signal, and
// returns its exit code (128 + the signal when the signal killed it), or
// testing_support::kStillRunning when it was still running 10 seconds later.
int RunAndSignal(const fs::path& program, const std::vector<std::string>& arguments,
                 const fs::path& directory, int signal_number, std::chrono::microseconds delay) {
  int null = ::open("/dev/null", O_WRONLY);
  pid_t child = testing_support::StartProcess(program, arguments, directory, null, null);
  ::close(null);
  std::this_thread::sleep_for(delay);
  ::kill(child, signal_number);
  // A program deaf to the signal must fail the test, not hang it.
  return testing_support::WaitWithin(child, std::chrono::seconds(10));
}

TEST_P(SignalDuringSaves, NoPartialImageWheneverTheSignalLands) {
  WriteImage(17);
  Write("P.TXT", "MYID=QX1SIG\r\nPA09=600\r\n");
  std::vector<std::string> arguments;
  for (int pair = 1; pair <= kPairs; ++pair) {
    arguments.push_back("P.TXT");
    arguments.push_back("O" + std::to_string(pair));
  }
  ASSERT_EQ(Run({"P.TXT", "REFERENCE"}).exit_code, 0);
  const std::vector<std::uint8_t> reference = Read("REFERENCE.bin");
  ASSERT_EQ(reference.size(), 32768u);

  struct Signal {
    int number;
    int exit_code;  // when the program itself acts on it
  };
  for (Signal signal : {Signal{SIGINT, 255}, Signal{SIGTERM, 128 + SIGTERM}}) {
    unsigned interrupted = 0;
    for (int delay_us : {500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000}) {
      SCOPED_TRACE("signal " + std::to_string(signal.number) + " after " +
                   std::to_string(delay_us) + " us");
      for (int pair = 1; pair <= kPairs; ++pair)
        fs::remove(dir() / ("O" + std::to_string(pair) + ".bin"));
      int exit_code = RunAndSignal(GetParam().binary(), arguments, dir(), signal.number,
                                   std::chrono::microseconds(delay_us));
      // Before the program has caught the signal it ends by it; after its
      // last save it ends normally.
      EXPECT_TRUE(exit_code == signal.exit_code || exit_code == 128 + signal.number ||
                  exit_code == 0)
          << exit_code;
      if (exit_code != 0) ++interrupted;
      int saved = 0;
      while (saved < kPairs && fs::exists(dir() / ("O" + std::to_string(saved + 1) + ".bin"))) {
        ++saved;
      }
      for (int pair = 1; pair <= saved; ++pair) {
        ASSERT_TRUE(Read("O" + std::to_string(pair) + ".bin") == reference)
            << "O" << pair << ".bin is not the whole image";
      }
      for (const std::string& name : Listing()) {
        EXPECT_FALSE(name.starts_with(".")) << "temporary file left: " << name;
        if (name.starts_with("O") && name.ends_with(".bin")) {
          EXPECT_LE(std::stoi(name.substr(1)), saved) << "outputs are saved in order";
        }
      }
      if (exit_code == 0) {
        EXPECT_EQ(saved, kPairs);
      }
    }
    EXPECT_GT(interrupted, 0u) << "no run was interrupted: the test proved nothing";
  }
}

// A patch control file that never ends (a link to /dev/zero) is read without
// end, as cat would; a signal still ends the run, and nothing is saved.
TEST_P(SignalDuringSaves, AnEndlessPatchFileStillEndsOnASignal) {
  WriteImage(18);
  fs::create_symlink("/dev/zero", dir() / "ZERO.TXT");
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    int exit_code = RunAndSignal(GetParam().binary(), {"ZERO.TXT", "OUT"}, dir(), signal_number,
                                 std::chrono::milliseconds(300));
    EXPECT_EQ(exit_code, signal_number == SIGINT ? 255 : 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(dir() / "OUT.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalDuringSaves, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
