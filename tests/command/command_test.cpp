// The parmpatch command's reading subcommands run as processes, as make, a
// pre-commit hook or a CI job runs them: its conventions (--help, --version,
// usage errors, --), dump, diff across the releases, show --json, check of
// several files and standard input, and a FIFO that is opened and read once.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/command/command_fixture.h"
#include "tests/support/process_state.h"

namespace process_tests {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;
using testing_support::ProcessResult;

class Command : public CommandTest {};

TEST_P(Command, HelpAndVersionOfTheCommandAndEachSubcommand) {
  // Each command and its usage line: the operands, and an option a run needs.
  const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
      {{}, "[OPTION]... COMMAND [ARG]..."},
      {{"apply"}, "[OPTION]... -o OUTPUT IMAGE [PATCHFILE...]"},
      {{"dump"}, "[OPTION]... IMAGE"},
      {{"diff"}, "[OPTION]... OLD NEW"},
      {{"show"}, "[OPTION]... IMAGE..."},
      {{"check"}, "[OPTION]... FILE..."},
      {{"map"}, "[OPTION]... [IMAGE]"},
      {{"edit"}, "[OPTION]... FILE"}};
  for (const auto& [command, usage] : commands) {
    std::string name = command.empty() ? "parmpatch" : "parmpatch " + command[0];
    SCOPED_TRACE(name);
    std::vector<std::string> help = command;
    help.push_back("--help");
    ProcessResult helped = P(help);
    EXPECT_EQ(helped.exit_code, 0);
    EXPECT_EQ(helped.err, "");
    EXPECT_TRUE(helped.out.starts_with("Usage: " + name + " " + usage + "\n")) << helped.out;
    // An option's values are named once, as "--release=i|e".
    EXPECT_EQ(helped.out.find(":{"), std::string::npos) << helped.out;
    EXPECT_NE(helped.out.find("\n  -h, --help            display this help and exit\n"
                              "      --version         output version information and exit\n"),
              std::string::npos)
        << helped.out;
    for (const std::string& line : TextLines(helped.out)) EXPECT_LE(line.size(), 79u) << line;
    std::vector<std::string> version = command;
    version.push_back("--version");
    ProcessResult versioned = P(version);
    EXPECT_EQ(versioned.exit_code, 0);
    EXPECT_TRUE(versioned.out.starts_with("parmpatch (parmpatch) 3.2.2\nCopyright (C) "))
        << versioned.out;
    EXPECT_NE(versioned.out.find("\nLicense: MIT"), std::string::npos);
  }
  // The command's own help lists the commands and the exit codes.
  ProcessResult helped = P({"--help"});
  for (const char* text : {"\n  apply ", "\n  dump ", "\n  diff ", "\n  show ", "\n  check ",
                           "\n  64     wrong usage", "\n  128+n  ended by signal n"}) {
    EXPECT_NE(helped.out.find(text), std::string::npos) << text;
  }
}

TEST_P(Command, UsageErrorsNameTheProblemAndExit64) {
  WriteImage();
  Write("p.txt", "");
  struct Case {
    std::vector<std::string> arguments;
    std::string first_line;
  };
  const std::string image(release().image_name);
  const std::vector<Case> cases = {
      {{}, "parmpatch: no command given"},
      {{"frob"}, "parmpatch: 'frob' is no parmpatch command"},
      {{"--frob"}, "parmpatch: unknown option '--frob'"},
      {{"dump", "--bogus", image}, "parmpatch: unknown option '--bogus'"},
      {{"dump", "-x", image}, "parmpatch: unknown option '-x'"},
      {{"dump"}, "parmpatch: IMAGE is required"},
      {{"dump", image, image}, "parmpatch: unexpected argument '" + image + "'"},
      {{"diff", image}, "parmpatch: NEW is required"},
      {{"check", "--release", "x", "p.txt"}, "parmpatch: --release: "},
      {{"check", "--release"}, "parmpatch: --release: "},
      {{"show", "--password", image}, "parmpatch: --password goes with --json"},
      {{"diff", "-", "-"}, "parmpatch: standard input can be only one of the two images"},
      {{"check", "-", "-"}, "parmpatch: standard input can be checked only once"},
      // An unknown option is named before a missing argument.
      {{"apply", "--frob"}, "parmpatch: unknown option '--frob'"},
      {{"check", "--frob"}, "parmpatch: unknown option '--frob'"},
      {{"dump", "-o", "x", "--frob"}, "parmpatch: unknown option '--frob'"},
      // What the command line holds is quoted when it holds a control
      // character: a name cannot set the terminal's title or forge a line.
      {{"apply", "--\x1b]2;X\a.txt"}, "parmpatch: unknown option $'--\\033]2;X\\a.txt'\n"},
      {{"dump", image, "a\nparmpatch: all 12 nodes checked"},
       "parmpatch: unexpected argument $'a\\nparmpatch: all 12 nodes checked'\n"},
      {{"\x1b]2;X\a"}, "parmpatch: $'\\033]2;X\\a' is no parmpatch command\n"},
      {{"check", "--release", "\x1b[2J", "p.txt"}, "parmpatch: --release: $'\\033[2J' not in"},
      // An empty value is no value: not the next word, nor a name.
      {{"apply", "--output=", "Y.bin", image, "p.txt"}, "parmpatch: --output: no value given\n"},
      {{"apply", "-o", "", image, "p.txt"}, "parmpatch: -o: no value given\n"},
      {{"dump", "--output", "", image}, "parmpatch: --output: no value given\n"},
      {{"check", "--release=", "p.txt"}, "parmpatch: --release: no value given\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& word : c.arguments) shown += word + " ";
    SCOPED_TRACE(shown);
    ProcessResult result = P(c.arguments);
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with(c.first_line)) << result.err;
  }
  EXPECT_FALSE(fs::exists(dir() / "Y.bin"));
}

// A name with a control character, a line end or a byte that is not UTF-8
// is quoted as $'...' in every message, into a pipe too; other names, UTF-8
// among them, are shown as they are.
TEST_P(Command, NamesInMessagesAreQuotedWhenTheyHoldControlCharacters) {
  WriteImage();
  const std::string image(release().image_name);
  Write("a\nb.txt", "PA34=1\r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"dump", "a\nparmpatch: all 12 nodes checked"},
       "parmpatch: $'a\\nparmpatch: all 12 nodes checked': No such file or directory\n"},
      {{"show", "x\x1b]2;T\a\x7f"},
       "parmpatch: $'x\\033]2;T\\a\\177': No such file or directory\n"},
      {{"diff", image, "it's\t\xff\\"},
       "parmpatch: $'it\\'s\\t\\377\\\\': No such file or directory\n"},
      {{"dump",
        "\xc2\x9b"
        "2J"},
       "parmpatch: $'\\302\\2332J': No such file or directory\n"},
      {{"dump",
        "Gr\xc3\xbc\xc3\x9f"
        "e.bin"},
       "parmpatch: Gr\xc3\xbc\xc3\x9f"
       "e.bin: No such file or directory\n"},
      {{"apply", "-o", "no/such/\r.bin", image, "p.txt"},
       "parmpatch: $'no/such/\\r.bin': No such file or directory\n"},
      {{"dump", "-o", "no/such/\x1b.txt", image},
       "parmpatch: $'no/such/\\033.txt': No such file or directory\n"},
      {{"check", "a\nb.txt"}, "$'a\\nb.txt':1: PA34: no such parameter; they are PA01 to PA33\n"},
      {{"edit", "--release", letter(), "a\nb.txt"},
       "parmpatch: $'a\\nb.txt':1: PA34: no such parameter; they are PA01 to PA33\n"},
  };
  Write("p.txt", "MYID=QX1NEW\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProcessResult result = P(c.arguments);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_EQ(result.out + result.err, c.line);
  }
}

// A finding's line names its file whole, however long the name: check and
// apply say the same.
TEST_P(Command, AFindingNamesALongFileWhole) {
  WriteImage();
  const std::string name = std::string(200, 'd') + "/" + std::string(200, 'f') + ".txt";
  fs::create_directories(dir() / std::string(200, 'd'));
  Write(name, "PA18=99\r\n");
  const std::string finding = name + ":1: PA18 Frack: 99 is outside 1 to 15\n";
  ProcessResult checked = P({"check", "--release", letter(), name});
  EXPECT_EQ(checked.exit_code, 65);
  EXPECT_EQ(checked.out, finding);
  ProcessResult applied =
      P({"apply", "--dry-run", "-o", "-", std::string(release().image_name), name});
  EXPECT_EQ(applied.exit_code, 65);
  EXPECT_EQ(applied.err, "parmpatch: " + finding);
}

// A name that ends in "/" names a directory: a file, or a new name, before
// it is not a directory, for an output (73) and an input (66); nothing is
// made or replaced.
TEST_P(Command, ATrailingSlashNamesADirectory) {
  WriteImage();
  const std::string image(release().image_name);
  Write("p.txt", "MYID=QX1NEW\r\n");
  Write("existing", "kept");
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"apply", "-o", "newname/", image, "p.txt"}, 73, "newname/"},
      {{"dump", "-o", "existing/", image}, 73, "existing/"},
      {{"show", "--json", image + "/"}, 66, image + "/"},
      {{"dump", image + "/"}, 66, image + "/"},
      {{"check", "p.txt/"}, 66, "p.txt/"},
      {{"apply", "-o", "out.bin", image, "p.txt/"}, 66, "p.txt/"},
  };
  const std::set<std::string> before = Listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ProcessResult result = P(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.err, "parmpatch: " + c.said + ": Not a directory\n");
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(testing_support::ReadText(dir() / "existing"), "kept");
  }
}

// "--" ends the options: a file may be called --password.
TEST_P(Command, DoubleDashEndsTheOptions) {
  Bytes image = WriteImage(2);
  WriteBytes("--password", image);
  ProcessResult dumped = P({"dump", "--", "--password"});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  EXPECT_TRUE(
      dumped.out.starts_with("; --password: settings of firmware release " + release_name()))
      << dumped.out;
  EXPECT_NE(dumped.out.find("\r\n; PWRD left out"), std::string::npos) << "no password option";
  // The comment names this command's way to the PWRD line.
  EXPECT_NE(dumped.out.find("; parmpatch dump --password writes the PWRD line\r\n"),
            std::string::npos)
      << dumped.out;
}

// Names are used exactly as given: any length, any directory, no case
// matching, "\" a character of the name; "-" is standard input.
TEST_P(Command, NamesAsGivenAndStandardInput) {
  Bytes image = WriteImage(3);
  fs::create_directories(dir() / "firmware/of the hill");
  WriteBytes("firmware/of the hill/mountaintop-node.image", image);
  WriteBytes("back\\slash.bin", image);
  WriteBytes("X", image);
  ProcessResult far = P({"dump", "firmware/of the hill/mountaintop-node.image"});
  EXPECT_EQ(far.exit_code, 0) << far.err;
  EXPECT_EQ(P({"dump", "back\\slash.bin"}).exit_code, 0);
  ProcessResult other_case = P({"dump", "FIRMWARE/of the hill/mountaintop-node.image"});
  EXPECT_EQ(other_case.exit_code, 66);
  EXPECT_EQ(other_case.err,
            "parmpatch: FIRMWARE/of the hill/mountaintop-node.image: No such file or directory\n");
  testing_support::CommandResult piped =
      Shell("cat 'firmware/of the hill/mountaintop-node.image' | \"$P\" dump -");
  EXPECT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(piped.out, "; standard input" + far.out.substr(far.out.find(": settings of")));
  testing_support::CommandResult redirected = Shell("\"$P\" dump - < back\\\\slash.bin");
  EXPECT_EQ(redirected.out, piped.out);
  // A pipe as /dev/stdin, and a process substitution of the shell.
  std::string rest = far.out.substr(far.out.find(": settings of"));
  testing_support::CommandResult dev_stdin =
      Shell("cat back\\\\slash.bin | \"$P\" dump /dev/stdin");
  EXPECT_EQ(dev_stdin.status, 0) << dev_stdin.out;
  EXPECT_EQ(dev_stdin.out, "; /dev/stdin" + rest);
  testing_support::CommandResult substituted =
      Shell("bash -c '\"$P\" dump <(cat back\\\\slash.bin)'");
  EXPECT_EQ(substituted.status, 0) << substituted.out;
  EXPECT_TRUE(substituted.out.starts_with("; /dev/fd/")) << substituted.out;
  EXPECT_TRUE(substituted.out.ends_with(rest)) << substituted.out;
  // A reader that has gone away (| head) ends the run quietly with the code
  // that SIGPIPE would give, though the program ends itself: standard output
  // is a pipe whose reading end is closed. --version, which catches no
  // signal, too.
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"show", "X"}, std::vector<std::string>{"--version"}}) {
    SCOPED_TRACE(line.front());
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    int err = ::open((dir() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t shown = testing_support::StartProcess(Parmpatch(), line, dir(), ends[1], err);
    ::close(ends[1]);
    ::close(err);
    int status = 0;
    ASSERT_TRUE(testing_support::WaitStatusWithin(shown, 20s, status));
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(testing_support::ExitCodeOf(status), 128 + SIGPIPE);
    EXPECT_EQ(testing_support::ReadText(dir() / "err"), "");
  }
}

TEST_P(Command, DumpIntoAFileThatHoldsThePasswordIsForItsOwnerAlone) {
  Bytes image = WriteImage(4);
  WriteBytes("X", image);
  ProcessResult to_stdout = P({"dump", "--password", "X"});
  ASSERT_EQ(to_stdout.exit_code, 0);
  // A new file, and one that others could read before.
  Write("old.txt", "old");
  ASSERT_EQ(::chmod((dir() / "old.txt").c_str(), 0644), 0);
  for (const char* name : {"new.txt", "old.txt"}) {
    SCOPED_TRACE(name);
    ProcessResult saved = P({"dump", "--password", "-o", name, "X"});
    ASSERT_EQ(saved.exit_code, 0) << saved.err;
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(testing_support::ReadText(dir() / name), to_stdout.out);
    struct stat info {};
    ASSERT_EQ(::stat((dir() / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  // Without the password an existing file keeps its mode.
  ASSERT_EQ(::chmod((dir() / "old.txt").c_str(), 0644), 0);
  ASSERT_EQ(P({"dump", "-o", "old.txt", "X"}).exit_code, 0);
  struct stat info {};
  ASSERT_EQ(::stat((dir() / "old.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  // "-o -" is standard output; a directory that does not exist: 73.
  EXPECT_EQ(P({"dump", "--password", "-o", "-", "X"}).out, to_stdout.out);
  ProcessResult nowhere = P({"dump", "-o", "no/such/dir/x.txt", "X"});
  EXPECT_EQ(nowhere.exit_code, 73);
  EXPECT_EQ(nowhere.err, "parmpatch: no/such/dir/x.txt: No such file or directory\n");
}

// Images of the two releases are compared by setting name: ZIEL and DIGI are
// held by 1.22i only; the other settings are compared wherever they lie.
TEST_P(Command, DiffAcrossTheReleases) {
  Bytes mine = WriteImage(6);
  Bytes other = OtherImage(6);
  // The same settings but MYID and PA18 in both.
  auto put = [](Bytes& image, std::size_t offset, std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(offset));
  };
  const expected::Release& other_release = release().routes ? expected::k122e : expected::k122i;
  put(mine, expected::kMyid, "QX1NOD");
  put(other, expected::kMyid, "QX2NOD");
  other[expected::kSsid] = mine[expected::kSsid];
  std::copy_n(mine.begin() + expected::kAlia, 6, other.begin() + expected::kAlia);
  std::copy_n(mine.begin() + expected::kPwrd, 80, other.begin() + expected::kPwrd);
  std::copy_n(mine.begin() + static_cast<long>(release().ctxt), 22,
              other.begin() + static_cast<long>(other_release.ctxt));
  std::copy_n(mine.begin() + static_cast<long>(release().qtxt), 21,
              other.begin() + static_cast<long>(other_release.qtxt));
  std::copy_n(mine.begin() + static_cast<long>(release().cmdt), 81,
              other.begin() + static_cast<long>(other_release.cmdt));
  for (const expected::Parameter& parameter : expected::kParameters) {
    std::copy_n(mine.begin() + static_cast<long>(parameter.offset), 2,
                other.begin() + static_cast<long>(parameter.offset));
  }
  other[expected::ParamOffset(18)] =
      static_cast<std::uint8_t>(mine[expected::ParamOffset(18)] % 15 + 1);
  other[expected::ParamOffset(18) + 1] = 0;
  WriteBytes("MINE", mine);
  WriteBytes("OTHER", other);

  const Bytes& i_image = release().routes ? mine : other;
  auto call_of = [&i_image](std::size_t offset) {
    std::string call(i_image.begin() + static_cast<long>(offset),
                     i_image.begin() + static_cast<long>(offset) + 6);
    call.erase(call.find_last_not_of(' ') + 1);
    return call + "-" + std::to_string((i_image[offset + 6] - 96) / 2);
  };
  std::string ziel = call_of(expected::k122i.ziel);
  std::string digi = call_of(expected::k122i.digi);
  auto frack = [](const Bytes& image) {
    return std::to_string(image[expected::ParamOffset(18)] | image[expected::ParamOffset(18) + 1]
                                                                 << 8);
  };
  ProcessResult diff = P({"diff", "MINE", "OTHER"});
  EXPECT_EQ(diff.exit_code, 1) << diff.err;
  std::vector<std::string> want = {"release: " + release_name() + " -> " + other_release_name(),
                                   "MYID: QX1NOD -> QX2NOD"};
  if (release().routes) {
    want.push_back("ZIEL: " + ziel + " -> (no ZIEL in release 1.22e)");
    want.push_back("DIGI: " + digi + " -> (no DIGI in release 1.22e)");
  } else {
    want.push_back("ZIEL: (no ZIEL in release 1.22e) -> " + ziel);
    want.push_back("DIGI: (no DIGI in release 1.22e) -> " + digi);
  }
  want.push_back("PA18 Frack: " + frack(mine) + " -> " + frack(other));
  EXPECT_EQ(TextLines(diff.out), want);
  // An image against itself, also from standard input.
  testing_support::CommandResult same = Shell("\"$P\" diff MINE - < MINE");
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
}

TEST_P(Command, ShowAsJson) {
  Bytes image = WriteImage(8);
  image[expected::ParamOffset(18)] = 7;
  image[expected::ParamOffset(18) + 1] = 0;
  image[expected::kSsid] = 96 + 2 * 5;
  std::string password(40, 'p');
  password += std::string(40, 'q');
  std::copy(password.begin(), password.end(), image.begin() + expected::kPwrd);
  // A connect text with a byte outside ASCII.
  std::string ctxt = "Gr\xfc\xdf Gott \0"s;
  ctxt.resize(22, ' ');
  std::copy(ctxt.begin(), ctxt.end(), image.begin() + static_cast<long>(release().ctxt));
  WriteBytes("X", image);

  ProcessResult shown = P({"show", "--json", "X"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  nlohmann::json settings = nlohmann::json::parse(shown.out);
  ASSERT_TRUE(settings.is_object());
  EXPECT_EQ(settings["release"], release_name());
  EXPECT_EQ(settings["PA18"], 7);
  EXPECT_TRUE(settings["PA01"].is_number_unsigned());
  EXPECT_EQ(settings["SSID"], 5);
  EXPECT_EQ(settings["CTXT"], "Gr\u00fc\u00df Gott");
  EXPECT_TRUE(settings["MYID"].is_string());
  EXPECT_FALSE(settings.contains("PWRD"));
  EXPECT_EQ(settings.contains("ZIEL"), release().routes);
  // The file, the release, the settings, the checksums and the bytes no
  // record gave.
  EXPECT_EQ(settings["file"], "X");
  EXPECT_EQ(settings["bytes_not_given"], 0);
  EXPECT_EQ(settings.size(), 2u + 33u + (release().routes ? 8u : 6u) + 3u);
  EXPECT_EQ(shown.out.find(password.substr(0, 40)), std::string::npos);

  ProcessResult with = P({"show", "--json", "--password", "X"});
  EXPECT_EQ(nlohmann::json::parse(with.out)["PWRD"], password);
  // A byte that is no SSID character (odd, below SSID 0, above SSID 15) is
  // null, not a number.
  for (std::uint8_t byte : {std::uint8_t{96 + 2 * 5 + 1}, std::uint8_t{'0'}, std::uint8_t{128}}) {
    SCOPED_TRACE(static_cast<int>(byte));
    image[expected::kSsid] = byte;
    WriteBytes("NOSSID", image);
    ProcessResult odd = P({"show", "--json", "NOSSID"});
    ASSERT_EQ(odd.exit_code, 0) << odd.err;
    EXPECT_TRUE(nlohmann::json::parse(odd.out)["SSID"].is_null()) << odd.out;
  }
  // Without --json: the summary that parmdump --summary writes, then the
  // checksums, as Python's zlib has them.
  ProcessResult summary = P({"show", "X"});
  EXPECT_EQ(summary.exit_code, 0);
  std::string sums = Shell(
                         "python3 -c 'import zlib,sys; d=open(\"X\",\"rb\").read(); "
                         "print(\"Checksums: byte sum %04X, CRC-32 %08X\" % (sum(d) & 0xFFFF, "
                         "zlib.crc32(d)))'")
                         .out;
  EXPECT_EQ(
      summary.out,
      testing_support::RunProcess(testing_support::ProgramDump(), {"--summary", "X"}, dir()).out +
          "\n" + sums);
  EXPECT_EQ(settings["byte_sum"], sums.substr(20, 4));
  EXPECT_EQ(settings["crc32"], sums.substr(33, 8));
  EXPECT_EQ(summary.out.find(password.substr(0, 40)), std::string::npos);
}

// Several files, each with its findings; the exit code is the worst: 66 a
// file that cannot be read, 65 a refused line, 1 a finding.
TEST_P(Command, CheckOfSeveralFilesAndStandardInput) {
  Write("clean.txt", "MYID=QX1NOD\r\nPA01=100\r\n");
  Write("linux.txt", "MYID=QX1NOD\nPA01=100\n");  // Linux line ends are no finding
  Write("mistyped.txt", "MYDI=QX1NOD\r\nPA01=100\r\n");
  Write("refused.txt", "PA18=99\r\n");
  Write("empty.txt", "");
  Write("comments.txt", "; only a comment\r\n\r\n");
  Write("nul.txt", "MYID=QX1NOD\r\n; a note\0\r\n"s);
  struct Case {
    std::vector<std::string> files;
    int exit_code;
    std::vector<std::string> lines;
  };
  const std::string ignored = "ignored: it begins with no keyword of release 1.22i: MYDI=QX1NOD";
  const std::vector<Case> cases = {
      {{"clean.txt"}, 0, {}},
      {{"linux.txt"}, 0, {}},
      {{"clean.txt", "mistyped.txt"}, 1, {"mistyped.txt:1: " + ignored}},
      {{"empty.txt", "comments.txt"},
       1,
       {"empty.txt: is empty", "comments.txt: no line sets anything"}},
      {{"nul.txt"}, 1, {"nul.txt:2: holds a NUL byte, which a text never does: ; a note^@"}},
      {{"refused.txt", "mistyped.txt"},
       65,
       {"refused.txt:1: PA18 Frack: 99 is outside 1 to 15", "mistyped.txt:1: " + ignored}},
      {{"missing.txt", "refused.txt", "clean.txt"},
       66,
       {"refused.txt:1: PA18 Frack: 99 is outside 1 to 15"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"check"};
    arguments.insert(arguments.end(), c.files.begin(), c.files.end());
    std::string shown;
    for (const std::string& word : c.files) shown += word + " ";
    SCOPED_TRACE(shown);
    ProcessResult checked = P(arguments);
    EXPECT_EQ(checked.exit_code, c.exit_code) << checked.err;
    EXPECT_EQ(TextLines(checked.out), c.lines);
    EXPECT_EQ(checked.err,
              c.exit_code == 66 ? "parmpatch: missing.txt: No such file or directory\n" : "");
  }
  // Standard input between two files, through a pipe.
  testing_support::CommandResult piped =
      Shell("printf 'MYDI=QX1NOD\\r\\nPA01=5\\r\\n' | \"$P\" check clean.txt - refused.txt");
  EXPECT_EQ(piped.status >> 8, 65);
  EXPECT_EQ(TextLines(piped.out),
            (std::vector<std::string>{"standard input:1: " + ignored,
                                      "refused.txt:1: PA18 Frack: 99 is outside 1 to 15"}));
}

// The release of a dump is read from its first line; --release overrides it.
TEST_P(Command, CheckTakesTheReleaseFromADumpsFirstLine) {
  WriteBytes("X", WriteImage(9));
  ProcessResult dumped = P({"dump", "X"});
  ASSERT_EQ(dumped.exit_code, 0);
  Write("dump.txt", dumped.out + "ZIEL=QX2DST-3\r\n");
  ProcessResult checked = P({"check", "dump.txt"});
  std::string other_letter = release().routes ? "e" : "i";
  if (release().routes) {
    EXPECT_EQ(checked.exit_code, 1) << "ZIEL set twice" << checked.out;
    EXPECT_NE(checked.out.find(": set again, replacing the value of line "), std::string::npos)
        << checked.out;
  } else {
    EXPECT_EQ(checked.exit_code, 1) << checked.out;
    EXPECT_NE(checked.out.find(": ignored: ZIEL is no setting of release 1.22e: ZIEL=QX2DST-3"),
              std::string::npos)
        << checked.out;
  }
  ProcessResult as_other = P({"check", "--release", other_letter, "dump.txt"});
  EXPECT_NE(as_other.out, checked.out) << "--release overrides the first line";
  // The same from standard input, read once.
  testing_support::CommandResult piped = Shell("cat dump.txt | \"$P\" check -");
  EXPECT_EQ(piped.status >> 8, checked.exit_code);
}

TEST_P(Command, CheckForThePatchersNamesWhatTheyWriteUnasked) {
  Write("p.txt", "MYID=QX1NOD\r\n");
  Write("full.txt", "SSID=3\r\nZIEL=QX2DST-3\r\nDIGI=QX3DIG\r\n");
  ProcessResult checked =
      P({"check", "--release", letter(), "--for-patchers", "p.txt", "full.txt"});
  EXPECT_EQ(checked.exit_code, 1);
  std::vector<std::string> want = {"p.txt: no line sets SSID; parmpatch-" + letter() +
                                   " writes SSID 0 there"};
  if (release().routes) {
    want.push_back("p.txt: no line sets ZIEL; parmpatch-i writes ZIEL4-0 there");
    want.push_back("p.txt: no line sets DIGI; parmpatch-i writes DIGI1-0 there");
  } else {
    want.push_back("full.txt:2: ignored: ZIEL is no setting of release 1.22e: ZIEL=QX2DST-3");
    want.push_back("full.txt:3: ignored: DIGI is no setting of release 1.22e: DIGI=QX3DIG");
  }
  EXPECT_EQ(TextLines(checked.out), want);
  // Without --for-patchers these are no findings.
  EXPECT_EQ(P({"check", "--release", letter(), "p.txt"}).exit_code, 0);
}

// A FIFO is opened once and read once: a writer that writes its file once
// and goes away is enough, for check and dump, and for parmdump --check.
TEST_P(Command, AFifoIsOpenedAndReadOnce) {
  Bytes image = WriteImage(10);
  WriteBytes("X", image);
  std::string dumped = P({"dump", "X"}).out;
  struct Case {
    fs::path program;
    std::vector<std::string> arguments;
    std::string content;
    std::string out;
  };
  const std::vector<Case> cases = {
      {Parmpatch(),
       {"check", "fifo"},
       "MYDI=QX1NOD\r\nPA01=5\r\n",
       "fifo:1: ignored: it begins with no keyword of release 1.22i: MYDI=QX1NOD\n"},
      {testing_support::ProgramDump(),
       {"--check", "fifo"},
       "MYID=QX1NOD\nPA01=5\n",
       "fifo: its lines end in line feeds alone; the patchers read them as line ends\n"},
      {Parmpatch(),
       {"dump", "fifo"},
       std::string(image.begin(), image.end()),
       "; fifo" + dumped.substr(dumped.find(": settings of"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    fs::path fifo = dir() / "fifo";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer opens the FIFO once, writes and closes: a second open by
    // the program would wait for a writer that never comes.
    std::thread writer([&fifo, &c] {
      int descriptor = ::open(fifo.c_str(), O_WRONLY);
      if (descriptor < 0) return;
      std::size_t done = 0;
      while (done < c.content.size()) {
        ssize_t written = ::write(descriptor, c.content.data() + done, c.content.size() - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
      }
      ::close(descriptor);
    });
    ProcessResult result = testing_support::RunProcessWithin(10s, c.program, c.arguments, dir());
    if (result.exit_code == testing_support::kStillRunning) {
      // Let the writer go if the program never opened the FIFO.
      int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      if (unblock >= 0) ::close(unblock);
    }
    writer.join();
    EXPECT_NE(result.exit_code, testing_support::kStillRunning) << "waits for a second writer";
    EXPECT_EQ(result.out, c.out);
  }
}

// A FIFO that never gets a writer: Ctrl-C or SIGTERM ends the wait at once,
// and the run ends through its own clean-up (an exit, not a death by the
// signal) with 128 + the signal.
TEST_P(Command, ASignalEndsTheWaitForAFifo) {
  ASSERT_EQ(::mkfifo((dir() / "fifo").c_str(), 0600), 0);
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    int null = ::open("/dev/null", O_WRONLY);
    pid_t pid = testing_support::StartProcess(Parmpatch(), {"check", "fifo"}, dir(), null, null);
    ::close(null);
    // It has opened the FIFO and waits in its first read.
    ASSERT_TRUE(
        testing_support::Eventually([&] { return testing_support::ProcessState(pid) == 'S'; }));
    ASSERT_EQ(::kill(pid, signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
  }
}

// The patchers: --help or --version as the only argument answers on standard
// output; beside other arguments it keeps its meaning, a patch control file's
// name.
TEST_P(Command, ThePatchersAnswerHelpAndVersionAsTheOnlyArgument) {
  WriteImage();
  const std::string name = release().routes ? "parmpatch-i" : "parmpatch-e";
  ProcessResult help = testing_support::RunProcess(GetParam().binary(), {"--help"}, dir());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("usage: " + name + " [PATCHFILE OUTPUT]...\n")) << help.out;
  EXPECT_NE(help.out.find(std::string(release().image_name)), std::string::npos);
  ProcessResult version = testing_support::RunProcess(GetParam().binary(), {"--version"}, dir());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.out.starts_with(name + " (parmpatch) 3.2.2\nCopyright (C) ")) << version.out;
  // As a pair's patch control file, --help is a name like any other.
  ProcessResult pair = Run({"--help", "OUT"});
  EXPECT_EQ(pair.exit_code, 66) << pair.err;
  EXPECT_EQ(Listing(), (std::set<std::string>{std::string(release().image_name)}));
}

INSTANTIATE_TEST_SUITE_P(Programs, Command, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
