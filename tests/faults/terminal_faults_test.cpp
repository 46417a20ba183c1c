// Real disk faults met in interactive mode, in a real terminal (a tmux pane of
// 80x25 on a private tmux server): a full disk ends the run with the
// "Runtime error " line and the terminal as it was; a read-only disk makes
// the output question ring and ask again. The mounts need root; elsewhere the
// tests are skipped and say why.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "examples/image_generator.h"
#include "profiles/release_122i.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::WriteFile;

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t count;
  while ((count = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
  int code = ::pclose(pipe);
  if (status != nullptr) *status = code;
  return out;
}

bool Eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// parmpatch-i in interactive mode in a pane; the pane's shell notes the
// terminal settings before and after the run and the exit code.
class Pane {
 public:
  explicit Pane(const fs::path& directory)
      : socket_("parmpatch-faults-" + std::to_string(::getpid())), directory_(directory) {
    std::string script = "cd " + Quote(directory.string()) + " && stty -a > stty.before; " +
                         Quote(testing_support::ProgramI().string()) +
                         "; code=$?; stty -a > stty.after; echo $code > exit.code; exec sleep 600";
    int status = -1;
    std::string out = Tmux("new-session -d -x 80 -y 25 -s run " + Quote(script), &status);
    EXPECT_EQ(status, 0) << out;
  }
  ~Pane() { Tmux("kill-server"); }
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  std::string Tmux(const std::string& arguments, int* status = nullptr) const {
    return Shell("tmux -L " + socket_ + " -f /dev/null " + arguments, status);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Tmux("capture-pane -p -t run"));
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
    }
    lines.resize(25);
    return lines;
  }
  bool Shows(int line, const std::string& text) const {
    bool seen = Eventually([&] { return Lines()[static_cast<std::size_t>(line - 1)] == text; });
    if (!seen) ADD_FAILURE() << "line " << line << " never showed \"" << text << "\"\n" << Dump();
    return seen;
  }
  void Type(const std::string& text) const {
    Tmux("send-keys -t run -l " + Quote(text));
    Tmux("send-keys -t run Enter");
  }
  int ExitCode() const {
    fs::path path = directory_ / "exit.code";
    if (!Eventually([&] { return fs::exists(path) && !ReadText(path).empty(); })) {
      ADD_FAILURE() << "the program did not end\n" << Dump();
      return -1;
    }
    return std::stoi(ReadText(path));
  }
  void ExpectTerminalAsBefore() const {
    ASSERT_NE(ExitCode(), -1);
    EXPECT_EQ(ReadText(directory_ / "stty.after"), ReadText(directory_ / "stty.before"));
  }
  std::string Dump() const {
    std::string text;
    for (const std::string& line : Lines()) text += "|" + line + "\n";
    return text;
  }

 private:
  std::string socket_;
  fs::path directory_;
};

class TerminalFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    Shell("tmux -V", &status);
    ASSERT_EQ(status, 0) << "tmux is needed for the terminal tests";
    examples::ImageBytes image;
    examples::GenerateImage(profiles::kRelease122i, 9, image);
    WriteFile(dir_ / "KX122I.BIN", std::vector<std::uint8_t>(image.begin(), image.end()));
    WriteFile(dir_ / "p.txt", "MYID=QX1TTY\r\n");
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk().c_str(), MNT_DETACH);
  }
  fs::path disk() const { return dir_ / "DISK"; }
  // A small tmpfs under DISK; false (with the reason) where mounting is not
  // allowed.
  bool Mount(const char* size, std::string& reason) {
    fs::create_directory(disk());
    std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", disk().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) reason = std::strerror(errno);
    return mounted_;
  }

  testing_support::TempDir dir_;
  bool mounted_ = false;
};

const std::string kPatchPrompt = "Enter Patch Control File Name:";
const std::string kOutputPrompt = "Enter name of the binary output file:";

TEST_F(TerminalFaults, AFullDiskEndsWithTheRuntimeErrorLineAndTheTerminalRestored) {
  std::string reason;
  if (!Mount("16k", reason)) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << reason << ")";
  Pane pane(dir_.path());
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt));
  pane.Type("p.txt");
  ASSERT_TRUE(pane.Shows(24, kOutputPrompt));
  pane.Type("disk\\out");
  EXPECT_EQ(pane.ExitCode(), 101);
  pane.ExpectTerminalAsBefore();
  std::vector<std::string> lines = pane.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Runtime error 101 at 0003:0230."), lines.end())
      << pane.Dump();
  EXPECT_TRUE(fs::is_empty(disk())) << "no partial image, no temporary file";
}

TEST_F(TerminalFaults, AReadOnlyDiskRingsAndAsksForTheOutputAgain) {
  std::string reason;
  if (!Mount("64k", reason)) GTEST_SKIP() << "a tmpfs cannot be mounted here (" << reason << ")";
  ASSERT_EQ(::mount(nullptr, disk().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  Pane pane(dir_.path());
  ASSERT_TRUE(pane.Shows(24, kPatchPrompt));
  pane.Type("p.txt");
  ASSERT_TRUE(pane.Shows(24, kOutputPrompt));
  pane.Tmux("send-keys -t run -l " + Quote("disk\\out"));
  ASSERT_TRUE(pane.Shows(24, kOutputPrompt + " DISK\\OUT"));
  pane.Tmux("send-keys -t run Enter");
  // Refused: the question again, with an empty field.
  ASSERT_TRUE(pane.Shows(24, kOutputPrompt));
  pane.Type("");
  EXPECT_EQ(pane.ExitCode(), 0);
  pane.ExpectTerminalAsBefore();
  EXPECT_TRUE(fs::is_empty(disk()));
}

}  // namespace
