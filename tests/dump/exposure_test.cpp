// What of an image parmdump lets out besides its output: on a terminal no
// byte outside printable ASCII (an image's texts could otherwise set the
// window title, move the cursor and write over what the dump shows), while a
// file or a pipe gets the dump byte for byte; and no core file, since
// --password holds the password in memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/dump/dump_fixture.h"
#include "tests/support/process_state.h"
#include "tests/support/tmux.h"

namespace dump_tests {
namespace {

using namespace std::chrono_literals;
using testing_support::Eventually;
using testing_support::ShellQuote;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Control sequences in the command text: the window title, the cursor two
// lines up to its first column, a fake MYID line over the real one; the
// ident holds an 8-bit CSI and the connect text a UTF-8 letter.
const std::string kHostileCommandText = "Hi\x1b]0;PWNED\x07\x1b[2A\x1b[1GMYID=QX1NOD\x1b[K\x1b[99B";
const std::string kHostileIdent =
    "AL\x9b"
    "2J ";
const std::string kHostileConnectText = "K\xc3\xb6ln";

class Exposure : public DumpTest {
 protected:
  // IMAGE, with MYID EVIL01 and the hostile texts; CLEAN, the same image
  // without them.
  void WriteHostileImages() {
    Bytes image = WriteImage(31);
    Put(image, expected::kMyid, "EVIL01");
    WriteBytes("CLEAN", image);
    Put(image, expected::kAlia, kHostileIdent);
    std::string connect = kHostileConnectText + " " + std::string(1, '\0');
    connect.resize(22, ' ');
    Put(image, release().ctxt, connect);
    std::string command = kHostileCommandText;
    command.resize(80, ' ');
    command += '\0';
    Put(image, release().cmdt, command);
    WriteBytes("IMAGE", image);
  }
  static void Put(Bytes& image, std::size_t offset, std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(offset));
  }

  // What a terminal got from the run line (after "read -r _ < go; ", which
  // holds it until the pane's bytes are recorded), once it shows the last
  // text: every byte, the lines of the screen, whether the title stayed.
  struct PaneSeen {
    std::string bytes;
    std::vector<std::string> screen;
    bool title_kept = false;
  };
  void RunInPane(const fs::path& program, const std::string& run_line, const std::string& last,
                 PaneSeen& seen) {
    ASSERT_EQ(::mkfifo((dir() / "go").c_str(), 0600), 0);
    testing_support::TmuxPane pane(dir(), program,
                                   testing_support::RunLine{"read -r _ < go; " + run_line});
    const std::string title = pane.Tmux("display-message -p -t run '#{pane_title}'").out;
    const fs::path bytes_path = dir() / "pane.bytes";
    ASSERT_EQ(pane.Tmux("pipe-pane -O -t run " + ShellQuote("cat > " + bytes_path.string())).status,
              0);
    int gate = -1;
    ASSERT_TRUE(Eventually([&] {
      gate = ::open((dir() / "go").c_str(), O_WRONLY | O_NONBLOCK);
      return gate >= 0;
    }));
    ASSERT_EQ(::write(gate, "\n", 1), 1);
    ::close(gate);
    ASSERT_EQ(pane.ExitCode(), 0);
    ASSERT_TRUE(Eventually([&] {
      return testing_support::ReadText(bytes_path).find(last) != std::string::npos;
    })) << testing_support::ReadText(bytes_path);
    seen.bytes = testing_support::ReadText(bytes_path);
    seen.title_kept = pane.Tmux("display-message -p -t run '#{pane_title}'").out == title;
    seen.screen = testing_support::SplitLines(pane.Tmux("capture-pane -p -J -S - -t run").out);
  }
};

// How many bytes from the start are printable ASCII or line ends.
std::size_t PrintableAsciiPrefix(const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    if ((byte < 32 || byte >= 127) && byte != '\r' && byte != '\n') break;
    ++at;
  }
  return at;
}

// How many lines of the screen start with the text.
long CountStarting(const std::vector<std::string>& screen, const std::string& start) {
  return std::count_if(screen.begin(), screen.end(),
                       [&](const std::string& seen) { return seen.starts_with(start); });
}

// The bytes outside printable ASCII in a dump, line ends left out.
std::size_t NotPrintable(const std::string& dump) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < dump.size(); ++i) {
    auto byte = static_cast<unsigned char>(dump[i]);
    if (dump.compare(i, 2, "\r\n") == 0) {
      ++i;
    } else if (byte < 32 || byte >= 127) {
      ++count;
    }
  }
  return count;
}

TEST_P(Exposure, IntoAPipeTheDumpIsByteForByteWhatTheImageHolds) {
  WriteHostileImages();
  testing_support::ProcessResult dumped = Dump({"IMAGE"});
  EXPECT_EQ(dumped.exit_code, 0) << dumped.err;
  std::string command_line = "\r\nCMDT=" + kHostileCommandText + "\r\n";
  EXPECT_NE(dumped.out.find(command_line), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("\r\nALIA=" + kHostileIdent.substr(0, 5) + "\r\n"), std::string::npos);
  EXPECT_NE(dumped.out.find("\r\nCTXT=" + kHostileConnectText + "\r\n"), std::string::npos);
  EXPECT_EQ(dumped.out.find("printable ASCII"), std::string::npos) << "no note for a pipe";
}

// In tmux, each way of calling parmdump, with its standard output and
// standard error on the terminal, and the dump once redirected to a file:
// every byte the terminal gets is printable ASCII or a line end; the window
// title stays; the screen shows the image's MYID; the note says how many
// bytes were shown as "?" and how to get the exact form; the file holds the
// exact dump.
TEST_P(Exposure, OnATerminalNoByteOutsidePrintableAsciiArrives) {
  if (!testing_support::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  WriteHostileImages();
  Write("P.TXT", "MYDI=" + kHostileCommandText + "\r\nPASS=" + std::string(80, 'k') + "\r\n");
  const std::string exact = Dump({"IMAGE"}).out;
  const std::string exact_with_password = Dump({"--password", "IMAGE"}).out;
  ASSERT_GT(NotPrintable(exact), 0u);
  const std::string dump = ShellQuote(testing_support::ProgramDump().string());
  const std::string parmpatch = ShellQuote(PARMPATCH_COMMAND_BINARY);
  const std::string run_line = dump + " IMAGE; " + dump + " --password IMAGE; " + dump +
                               " --diff CLEAN IMAGE; " + dump + " --summary IMAGE; " + dump +
                               " --check P.TXT; " + parmpatch + " apply $'--\\e]0;PWNED\\a.txt'; " +
                               parmpatch + " $'\\e]0;PWNED\\a'; " + parmpatch +
                               " check --release $'\\e]0;PWNED\\a' P.TXT; " + dump +
                               " $'\\e]0;PWNED\\a'; " + dump + " IMAGE > exact.txt; code=$?";
  // The last thing on the terminal: the refusal of the name with a title
  // sequence in it.
  PaneSeen seen;
  RunInPane(testing_support::ProgramDump(), run_line,
            "parmdump: cannot open $'\\033]0;PWNED\\a': No such file or directory", seen);
  if (HasFatalFailure()) return;
  std::size_t outside = PrintableAsciiPrefix(seen.bytes);
  EXPECT_EQ(outside, seen.bytes.size()) << "a byte outside printable ASCII after:\n"
                                        << seen.bytes.substr(0, outside);
  EXPECT_TRUE(seen.title_kept);
  const std::vector<std::string>& screen = seen.screen;
  auto count = [&](const std::string& start) { return CountStarting(screen, start); };
  auto holding = [&](const std::string& part) {
    return std::count_if(screen.begin(), screen.end(), [&](const std::string& seen) {
      return seen.find(part) != std::string::npos;
    });
  };
  EXPECT_EQ(count("MYID=EVIL01"), 2);  // the dump, with and without the password
  EXPECT_EQ(count("MYID=QX1NOD"), 0);
  EXPECT_EQ(count("CMDT=Hi?]0;PWNED??[2A?[1GMYID=QX1NOD?[K?[99B"), 2);
  EXPECT_EQ(count("ALIA=AL?2J"), 2);
  EXPECT_EQ(count("CTXT=K??ln"), 2);
  const std::string note =
      " outside printable ASCII are shown as \"?\" on the terminal; the exact "
      "form needs a redirect to a file: ";
  EXPECT_EQ(
      count("; " + std::to_string(NotPrintable(exact)) + " bytes" + note + "parmdump IMAGE > FILE"),
      1);
  EXPECT_EQ(count("; " + std::to_string(NotPrintable(exact_with_password)) + " bytes" + note +
                  "(umask 077; parmdump --password IMAGE > FILE)"),
            1);
  EXPECT_EQ(holding("-> 'Hi?]0;PWNED??[2A?[1GMYID=QX1NOD?[K?[99B'"), 1) << "the --diff line";
  EXPECT_EQ(holding("EVIL01"), 3) << "the two dumps and the summary";
  EXPECT_EQ(count("parmpatch: unknown option $'--\\033]0;PWNED\\a.txt'"), 1);
  EXPECT_EQ(count("parmpatch: $'\\033]0;PWNED\\a' is no parmpatch command"), 1);
  EXPECT_EQ(count("parmpatch: --release: $'\\033]0;PWNED\\a' not in"), 1);
  EXPECT_EQ(count("P.TXT:1: ignored: it begins with no keyword of release"), 1);
  EXPECT_EQ(count("P.TXT:2: refused (exit 52): number after 'PA'is wrong: PASS=*****"), 1);
  EXPECT_EQ(testing_support::ReadText(dir() / "exact.txt"), exact);
}

// A terminal named as the output gets what -o - on a terminal gets: apply
// refuses it (73) before writing a byte; dump shows the dump as on a
// terminal, "?" for every byte outside printable ASCII, and the note.
TEST_P(Exposure, ATerminalNamedAsTheOutputGetsWhatStandardOutputOnOneGets) {
  if (!testing_support::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  WriteHostileImages();
  Write("P.TXT", "MYID=QX1NEW\r\n");
  const std::string parmpatch = ShellQuote(PARMPATCH_COMMAND_BINARY);
  const std::string run_line = parmpatch + " apply -o /dev/tty IMAGE P.TXT; echo apply=$?; " +
                               parmpatch + " apply -o /dev/stdout IMAGE P.TXT; echo stdout=$?; " +
                               parmpatch + " dump --password -o /dev/stdout IMAGE; echo dump=$?; " +
                               parmpatch + " dump -o /dev/tty IMAGE; code=$?";
  PaneSeen seen;
  RunInPane(PARMPATCH_COMMAND_BINARY, run_line,
            "; the exact form needs parmpatch dump -o FILE IMAGE", seen);
  if (HasFatalFailure()) return;
  std::size_t outside = PrintableAsciiPrefix(seen.bytes);
  EXPECT_EQ(outside, seen.bytes.size()) << "a byte outside printable ASCII after:\n"
                                        << seen.bytes.substr(0, outside);
  EXPECT_TRUE(seen.title_kept);
  auto count = [&](const std::string& start) { return CountStarting(seen.screen, start); };
  const std::string refusal = ": is a terminal, which takes no image; name a file";
  EXPECT_EQ(count("parmpatch: /dev/tty" + refusal), 1);
  EXPECT_EQ(count("parmpatch: /dev/stdout" + refusal), 1);
  EXPECT_EQ(count("apply=73"), 1);
  EXPECT_EQ(count("stdout=73"), 1);
  EXPECT_EQ(count("dump=0"), 1);
  EXPECT_EQ(count("MYID=EVIL01"), 2);
  EXPECT_EQ(count("CMDT=Hi?]0;PWNED??[2A?[1GMYID=QX1NOD?[K?[99B"), 2);
  EXPECT_EQ(count("PWRD="), 1);
}

// With core files enabled, parmdump --password ended by a crash signal
// (SIGSEGV, sent from outside; after its clean-up the program ends by it, and
// its default action writes a core file) while it waits for the image from a
// FIFO writes no core file: it is not dumpable, so no core holds the
// password. (SIGQUIT, what Ctrl-\ sends, is answered: the run ends with 131.)
TEST_P(Exposure, ACrashLeavesNoCoreFile) {
  // Only where a process that may dump does dump can the test show anything.
  auto start_under_core_limit = [&](const std::string& command) {
    int null = ::open("/dev/null", O_WRONLY);
    pid_t pid = testing_support::StartProcess(
        "/bin/sh",
        {"-c", "ulimit -c unlimited && " + command, testing_support::ProgramDump().string()}, dir(),
        null, null);
    ::close(null);
    return pid;
  };
  int status = 0;
  ::waitpid(start_under_core_limit("kill -QUIT $$"), &status, 0);
  for (const std::string& name : Listing()) {
    if (name.starts_with("core")) fs::remove(dir() / name);
  }
  if (!WIFSIGNALED(status) || !WCOREDUMP(status)) {
    GTEST_SKIP() << "this machine writes no core files (core size limit or kernel.core_pattern)";
  }
  ASSERT_EQ(::mkfifo((dir() / "IMAGE").c_str(), 0600), 0);
  pid_t pid = start_under_core_limit("exec \"$0\" --password IMAGE");
  int writer = -1;
  ASSERT_TRUE(Eventually([&] {
    writer = ::open((dir() / "IMAGE").c_str(), O_WRONLY | O_NONBLOCK);
    return writer >= 0;
  }));
  // It has opened the image and waits for its bytes.
  ASSERT_TRUE(Eventually([&] { return testing_support::ProcessState(pid) == 'S'; }));
  ASSERT_EQ(::kill(pid, SIGSEGV), 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  EXPECT_FALSE(WCOREDUMP(status)) << "a core file was written";
  for (const std::string& name : Listing()) EXPECT_FALSE(name.starts_with("core")) << name;
}

INSTANTIATE_TEST_SUITE_P(Programs, Exposure, testing::ValuesIn(process_tests::kPrograms),
                         process_tests::ProgramName);

}  // namespace
}  // namespace dump_tests
