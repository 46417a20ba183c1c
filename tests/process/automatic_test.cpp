// Automatic mode end to end: the built programs patch images from argument
// pairs, and every fault ends the run with its message and exit code.
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "tests/process/patch_maker.h"
#include "tests/process/process_fixture.h"
#include "tests/support/silent_fifo.h"
#include "tests/support/tmux.h"

namespace process_tests {
namespace {

// Copies n raw bytes, zero bytes included, so that they can be compared with a std::string of the
// same length. Nothing checks the range: offset + n must not exceed image.size().
std::string Word(const std::vector<std::uint8_t>& image, std::size_t offset, std::size_t n) {
  return std::string(image.begin() + static_cast<long>(offset),
                     image.begin() + static_cast<long>(offset + n));
}

using AutomaticRun = ProcessTest;

// No WriteImage comes first, so the missing image is the one fault here; the patch file itself is
// valid.
TEST_P(AutomaticRun, MissingImageShowsTheErrorBlockAndExits66) {
  Write("a.txt", "PA01=5\r\n");
  auto result = Run({"a.txt", "OUT"});
  EXPECT_EQ(result.exit_code, 66);
  EXPECT_NE(result.err.find("\nError detected with reading " + std::string(release().image_name) +
                            "\n\nProgram haltet\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt"}));
}

// Both pairs work on one image in memory: what a.txt sets must reach NODE2 as well, while PA01
// from b.txt must not reach back into NODE1.
TEST_P(AutomaticRun, SettingsOfEarlierPairsAccumulate) {
  std::vector<std::uint8_t> image = WriteImage(2);
  Write("a.txt", "MYID=QX1NOD\r\nCTXT=Hello\r\nPA09=600\r\n");
  Write("b.txt", "PA01=77\r\n");
  auto result = Run({"a.txt", "NODE1", "b.txt", "NODE2"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::uint8_t> first = Read("NODE1.bin");
  std::vector<std::uint8_t> second = Read("NODE2.bin");
  ASSERT_EQ(first.size(), 32768u);
  ASSERT_EQ(second.size(), 32768u);
  for (const auto* out : {&first, &second}) {
    EXPECT_EQ(Word(*out, expected::kMyid, 6), "QX1NOD");
    // The stored text is "Hello", a blank, a zero byte and blank padding. Without the explicit
    // length 8 the string would end at the zero byte.
    EXPECT_EQ(Word(*out, release().ctxt, 8), std::string("Hello \0 ", 8));
    // Parameters are stored low byte first: 600 is 0x0258, so the bytes are 0x58 and 0x02.
    EXPECT_EQ(Word(*out, expected::ParamOffset(9), 2), "\x58\x02");
  }
  EXPECT_EQ(first[expected::ParamOffset(1)], image[expected::ParamOffset(1)]);
  EXPECT_EQ(first[expected::ParamOffset(1) + 1], image[expected::ParamOffset(1) + 1]);
  EXPECT_EQ(Word(second, expected::ParamOffset(1), 2), std::string("\x4d\0", 2));
  // Comparing everything from the first "reading:" line to the end also fixes the order: a pair is
  // saved before the next patch file is read.
  EXPECT_EQ(result.err.substr(result.err.find("reading: a.txt")),
            "reading: a.txt\nsaving: NODE1.bin\nreading: b.txt\nsaving: NODE2.bin\n");
}

TEST_P(AutomaticRun, OutputIsTheInputWithExactlyTheSpecifiedBytesChanged) {
  // Fixed seeds make a failure repeatable, with a different series for releases with and without
  // routes.
  std::mt19937 random(GetParam().release->routes ? 1122 : 2211);
  int patch_files = 0;
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<std::uint8_t> want =
        WriteImage(static_cast<std::uint32_t>(run + 100), 19001 + random() % 6000);
    if (release().routes) {
      std::string_view start = "ZIEL4 `DIGI1 `";
      // Changes the expected bytes and not the file already written, so the program must deliver
      // these 14 bytes unless a patch line replaces them. They are two fields of a six-character
      // call and the byte 96 ('`'), which is SSID 0 by PatchMaker's 96 + 2 * ssid.
      std::copy(start.begin(), start.end(), want.begin() + release().ziel);
    }
    // One maker serves the whole run because it remembers the SSID from pair to pair; a new one
    // per pair would expect SSID 0 again.
    PatchMaker maker(random, release());
    int pairs = 1 + static_cast<int>(random() % 10);
    patch_files += pairs;
    std::vector<std::string> arguments;
    std::vector<std::vector<std::uint8_t>> outputs;
    for (int k = 1; k <= pairs; ++k) {
      std::string patch = "p" + std::to_string(k) + ".txt";
      // Make also changes want, so the snapshot pushed below holds the effects of patches 1 to k,
      // which is what output k must contain.
      std::string text = maker.Make(want);
      Write(patch, text);
      arguments.push_back(patch);
      arguments.push_back("o" + std::to_string(k));
      outputs.push_back(want);
    }
    auto result = Run(arguments);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    for (int k = 1; k <= pairs; ++k) {
      SCOPED_TRACE("pair " + std::to_string(k));
      std::vector<std::uint8_t> got = Read("o" + std::to_string(k) + ".bin");
      ASSERT_EQ(got.size(), 32768u);
      // Collects the offsets that differ, so a failure lists them in one message. The size
      // assertion above keeps the indexing in range.
      std::string differences;
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != outputs[k - 1][i]) differences += std::to_string(i) + " ";
      }
      EXPECT_EQ(differences, "");
    }
  }
  RecordProperty("patch_files", patch_files);
}

// A patch control file written on Linux, its lines ending in line feeds
// alone, gives the same image as its twin with DOS line ends.
TEST_P(AutomaticRun, LineFeedsAloneEndLinesAsCarriageReturnsDo) {
  std::mt19937 random(GetParam().release->routes ? 4242 : 2424);
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    WriteImage(static_cast<std::uint32_t>(700 + run));
    // Only gives Make a buffer large enough to write to; the two outputs are compared with each
    // other, not with expected bytes.
    std::vector<std::uint8_t> ignored(32768);
    PatchMaker maker(random, release());
    std::string dos = maker.Make(ignored);
    std::string linux_text;
    for (std::size_t i = 0; i < dos.size(); ++i) {
      // A carriage return before a line feed is dropped and the line feed kept; one that stands
      // alone, also at the very end of the text, becomes a line feed. "A\r\nB\rC" turns into
      // "A\nB\nC", so both files have the same lines.
      if (dos[i] != '\r') {
        linux_text += dos[i];
      } else if (i + 1 >= dos.size() || dos[i + 1] != '\n') {
        linux_text += '\n';  // a carriage return alone
      }
    }
    ASSERT_EQ(linux_text.find('\r'), std::string::npos);
    Write("DOS.TXT", dos);
    Write("LINUX.TXT", linux_text);
    ASSERT_EQ(Run({"DOS.TXT", "O1"}).exit_code, 0);
    ASSERT_EQ(Run({"LINUX.TXT", "O2"}).exit_code, 0);
    EXPECT_TRUE(Read("O1.bin") == Read("O2.bin")) << linux_text;
  }
}

// The faulty line sits in the second of three pairs, so one run shows that the pair before it is
// saved, that its own output is not, and that the pair after it is not started.
TEST_P(AutomaticRun, AFaultyLineStopsTheRunWithItsCodeAndSavesNothingOfThatPair) {
  // 79 characters, one short of the 80 that PatchMaker writes as a valid password; the next one
  // has 80, but with a blank among them. The characters # ~ ^ | stand in these cases only in
  // masked or unread text, so the search below finds any that leak.
  const std::string password79 = std::string(40, '#') + std::string(39, '~');
  const std::string password_blank = std::string(40, '^') + " " + std::string(39, '|');
  struct Case {
    std::string line;
    int exit_code;
    std::string message;
    std::string shown;  // the line as the screen shows it
  };
  // The screen breaks the line after 80 columns: "PWRD=" and 75 stars fill the first row, so 79
  // password characters leave 4 stars for the next and 80 leave 5. Masking runs on to the line's
  // end, blanks included: "^^^^ and PWRD=||||" gives 18 stars.
  const std::vector<Case> cases = {
      {"PA34=1", 52, "number after 'PA'is wrong", "PA34=1"},
      {"SSID=16 the SSID", 53, "something wrong with the value after '='", "SSID=16 the SSID"},
      {"PA01=0", 54, "value out of range", "PA01=0"},
      {"PA07=70000", 54, "value out of range", "PA07=70000"},
      {"PWRD=" + password79, 55, "in Patch-File", "PWRD=" + std::string(75, '*') + "\n****"},
      {"PWRD=" + password_blank, 55, "in Patch-File", "PWRD=" + std::string(75, '*') + "\n*****"},
      // A password in a line that is faulty for another reason is masked too.
      {"PA34=1 PWRD=" + std::string(20, '#'), 52, "number after 'PA'is wrong",
       "PA34=1 PWRD=" + std::string(20, '*')},
      // A line feed ends the line: the PWRD line after it is never read.
      {"PA34=1\nPWRD=" + password79.substr(30, 20), 52, "number after 'PA'is wrong", "PA34=1"},
      {"SSID=16 PWRD=^^^^ and PWRD=||||", 53, "something wrong with the value after '='",
       "SSID=16 PWRD=" + std::string(18, '*')},
      // A mistyped keyword: masked by the keyword in any letter case, or by
      // the shape of a password (40 characters or more without a blank).
      {"SSID=16 Pwrd=^^^^", 53, "something wrong with the value after '='", "SSID=16 Pwrd=****"},
      {"PASS=" + password79 + "#", 52, "number after 'PA'is wrong",
       "PASS=" + std::string(75, '*') + "\n*****"},
      {"PA01=" + std::string(40, '|') + " nodes", 53, "something wrong with the value after '='",
       "PA01=" + std::string(46, '*')},
  };
  WriteImage(3);
  Write("p1.txt", "MYID=QX1AAA\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Removes the output of the previous case, so that O1.bin in the listing must come from this
    // run. In the first case there is nothing to remove, which fs::remove accepts.
    fs::remove(dir() / "O1.bin");
    Write("p2.txt", "ALIA=HILL\r\n" + c.line + "\r\nMYID=QX9ZZZ\r\n");
    auto result = Run({"p1.txt", "O1", "p2.txt", "O2", "p1.txt", "O3"});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_NE(result.err.find("reading: p2.txt\n\nError detected " + c.message +
                              " in the following line:\n\n" + c.shown + "\n\n\nProgram haltet\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find_first_of("#~^|"), std::string::npos) << "a password character shows";
    EXPECT_EQ(Listing(), (std::set<std::string>{std::string(release().image_name), "p1.txt",
                                                "p2.txt", "O1.bin"}));
    EXPECT_EQ(Word(Read("O1.bin"), expected::kMyid, 6), "QX1AAA");
  }
}

// Exit code 66 stands for an input that cannot be opened and 73 for an output that cannot be
// created, as in sysexits.h. A pair completed before the fault keeps its output.
TEST_P(AutomaticRun, FilesThatCannotBeOpenedOrCreatedAreNamedWithTheReason) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string last_line;
    std::set<std::string> outputs;  // the files written
  };
  const std::vector<Case> cases = {
      {{"A.TXT", "OUT"}, 66, "cannot open A.TXT: No such file or directory", {}},
      {{"p.txt", "O1", "B.TXT", "O2"},
       66,
       "cannot open B.TXT: No such file or directory",
       {"O1.bin"}},
      {{"p.txt", "O1", "p.txt", "nodir/OUT"},
       73,
       "cannot create nodir/OUT.bin: No such file or directory",
       {"O1.bin"}},
      {{"p.txt", "SUB"}, 73, "cannot create SUB.bin: Is a directory", {}},
  };
  std::vector<std::uint8_t> image = WriteImage(4);
  Write("p.txt", "MYID=QX1AAA\r\n");
  // "SUB" becomes "SUB.bin", and a directory of that name makes creating the output fail. It stays
  // for all cases and so belongs to every expected listing.
  fs::create_directory(dir() / "SUB.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_line);
    auto result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_TRUE(result.err.ends_with("\n" + c.last_line + "\n")) << result.err;
    std::set<std::string> want{std::string(release().image_name), "p.txt", "SUB.bin"};
    want.insert(c.outputs.begin(), c.outputs.end());
    EXPECT_EQ(Listing(), want);
    for (const std::string& name : c.outputs)
      EXPECT_EQ(Word(Read(name), expected::kMyid, 6), "QX1AAA");
    for (const std::string& name : c.outputs) fs::remove(dir() / name);
  }
}

TEST_P(AutomaticRun, NamesWithControlCharactersAreShownQuotedInEveryLine) {
  // A DOS command line ends a word at a control character; a Linux one
  // passes it, and it must not ring, move the cursor or forge a log line.
  if (testing_support::ThroughRunner()) GTEST_SKIP() << "Linux's names, which may hold them";
  WriteImage(9);
  Write("p\nq", "MYID=QX1AAA\r\n");
  // The names hold a line feed and a bell character. The files carry them unchanged, while the
  // messages show them in the shell's $'...' form.
  auto saved = Run({"p\nq", "o\au"});
  EXPECT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_TRUE(saved.err.ends_with("reading: $'p\\nq'\nsaving: $'o\\au.bin'\n")) << saved.err;
  EXPECT_EQ(Word(Read("o\au.bin"), expected::kMyid, 6), "QX1AAA");
  auto missing = Run({"x\rdone", "OUT"});
  EXPECT_EQ(missing.exit_code, 66);
  EXPECT_TRUE(missing.err.ends_with("\ncannot open $'x\\rdone': No such file or directory\n"))
      << missing.err;
  // The name has 15 characters, the escape character counted as one, so the limit of 13 refuses
  // it. The usage error must quote it too, here with the octal \033.
  auto long_one = Run({"p\nq", "OUTPUTFILE\x1b]2;X"});
  EXPECT_EQ(long_one.exit_code, 64);
  EXPECT_NE(long_one.err.find("file name longer than 13 characters: $'OUTPUTFILE\\033]2;X'\n"),
            std::string::npos)
      << long_one.err;
  for (const auto* result : {&saved, &missing, &long_one}) {
    EXPECT_EQ(result->err.find_first_of("\a\r\x1b"), std::string::npos) << result->err;
  }
}

TEST_P(AutomaticRun, AnArgumentOver13CharactersIsRefusedBeforeAnythingIsDone) {
  // Both long names have 14 characters. In the second case it is the last argument, so a check
  // made pair by pair would already have written O1.bin.
  const std::vector<std::vector<std::string>> cases = {
      {"PATCHFILE1.TXT", "OUT"},
      {"p.txt", "O1", "p.txt", "OUTPUTFILE1234"},
  };
  WriteImage(5);
  Write("p.txt", "MYID=QX1AAA\r\n");
  // This is PATCHFILE1.TXT cut to 13 characters. It exists so that a program that cut the name
  // instead of refusing it would find a file and go on.
  Write("PATCHFILE1.TX", "MYID=QX1AAA\r\n");
  for (const auto& arguments : cases) {
    const std::string& long_one = arguments[arguments.size() == 2 ? 0 : 3];
    SCOPED_TRACE(long_one);
    auto result = Run(arguments);
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_NE(result.err.find(long_one), std::string::npos) << result.err;
    const std::string name = release().routes ? "parmpatch-i" : "parmpatch-e";
    EXPECT_TRUE(result.err.ends_with(long_one + "\nusage: " + name + " [PATCHFILE OUTPUT]...\n" +
                                     testing_support::SeeMoreLine(name) + "\n"))
        << result.err;
    EXPECT_EQ(result.err.find("reading: p.txt"), std::string::npos);
    EXPECT_EQ(Listing(),
              (std::set<std::string>{std::string(release().image_name), "p.txt", "PATCHFILE1.TX"}));
  }
}

// ".bin" is added first and the result cut to 13 characters: ABCDEFGHI gives exactly 13,
// ABCDEFGHIJ gives 14 and loses the "n", and a name of 13 characters loses the whole addition. A
// trailing dot counts as a dot.
TEST_P(AutomaticRun, OutputNamesGetBinWhenTheyHaveNoDotAndAreCutTo13) {
  struct Case {
    const char* argument;
    const char* name;
    const char* on_windows;  // the file's name there: Windows, as DOS, drops a trailing dot
  };
  const Case cases[] = {
      {"OUT", "OUT.bin", "OUT.bin"},
      {"OUT.IMG", "OUT.IMG", "OUT.IMG"},
      {"OUT.", "OUT.", "OUT"},
      {"ABCDEFGHI", "ABCDEFGHI.bin", "ABCDEFGHI.bin"},
      {"ABCDEFGHIJ", "ABCDEFGHIJ.bi", "ABCDEFGHIJ.bi"},
      {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
  };
  WriteImage(6);
  // An empty patch file is valid: it holds no settings, yet the image is saved at its full size.
  Write("p.txt", "");
  for (const auto& [argument, name, on_windows] : cases) {
    SCOPED_TRACE(argument);
    auto result = Run({"p.txt", argument});
    std::string file = testing_support::ThroughRunner() ? on_windows : name;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.err.ends_with(std::string("saving: ") + name + "\n")) << result.err;
    EXPECT_EQ(Listing(), (std::set<std::string>{std::string(release().image_name), "p.txt", file}));
    EXPECT_EQ(Read(file).size(), 32768u);
    fs::remove(dir() / file);
  }
}

TEST_P(AutomaticRun, NamesMatchExistingFilesWithoutRegardToCase) {
  WriteImage(7);
  Write("patch.txt", "MYID=QX1AAA\r\n");
  Write("out.BIN", "old");
  // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a file
  // replaced without keeping its permissions would show.
  fs::permissions(dir() / "out.BIN", fs::perms(0640));
  // Both pairs lead to out.BIN, the second by way of "OUT" and its added ".bin"; the listing below
  // shows that no second file came of it.
  auto result = Run({"PATCH.TXT", "OUT.bin", "Patch.Txt", "OUT"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Listing(),
            (std::set<std::string>{std::string(release().image_name), "patch.txt", "out.BIN"}));
  std::vector<std::uint8_t> out = Read("out.BIN");
  ASSERT_EQ(out.size(), 32768u);
  EXPECT_EQ(Word(out, expected::kMyid, 6), "QX1AAA");
  // Windows has no Unix permissions to keep.
  if (!testing_support::ThroughRunner()) {
    EXPECT_EQ(fs::status(dir() / "out.BIN").permissions(), fs::perms(0640));
  }
}

// A directory is read once a run for the names in other letter case; what
// the run's own saves add to it, and what another process adds during the
// run, is found all the same: never a second file of the same name.
TEST_P(AutomaticRun, NamesAddedDuringTheRunAreFoundInOtherLetterCase) {
  if (testing_support::ThroughRunner()) GTEST_SKIP() << "Linux's case-sensitive names";
  WriteImage(8);
  Write("a.txt", "MYID=QX1AAA\r\n");
  for (int n = 0; n < 300; ++n) Write("F" + std::to_string(n) + ".DAT", "");
  // Saved by the run itself: the second pair's name finds the first's file.
  auto own = Run({"a.txt", "NEW", "a.txt", "new", "a.txt", "New.BIN"});
  ASSERT_EQ(own.exit_code, 0) << own.err;
  EXPECT_TRUE(fs::exists(dir() / "NEW.bin"));
  EXPECT_FALSE(fs::exists(dir() / "new.bin"));
  EXPECT_FALSE(fs::exists(dir() / "New.BIN"));

  // Made by another process while the run waits for its second patch file.
  testing_support::SilentFifo second_patch(dir() / "b.txt");
  ASSERT_TRUE(second_patch.Held());
  // The order matters. FIRST.bin shows that the first pair is saved; second.bin must then exist
  // before the patch text is delivered, because the program can save SECOND as soon as it has read
  // b.txt. If FIRST.bin does not appear in time, the thread ends without writing.
  std::thread other([&] {
    if (!testing_support::Eventually([&] { return fs::exists(dir() / "FIRST.bin"); })) return;
    Write("second.bin", "old");
    second_patch.WriteAndClose("MYID=QX1BBB\r\n");
  });
  auto during = testing_support::RunProcessWithin(std::chrono::seconds(30), GetParam().binary(),
                                                  {"a.txt", "FIRST", "b.txt", "SECOND"}, dir());
  // Joined before the assertion, since a failing ASSERT returns from the test, and destroying a
  // std::thread that is still joinable ends the whole program.
  other.join();
  ASSERT_EQ(during.exit_code, 0) << during.err;
  EXPECT_FALSE(fs::exists(dir() / "SECOND.bin"));
  std::vector<std::uint8_t> second = Read("second.bin");
  ASSERT_EQ(second.size(), 32768u);
  EXPECT_EQ(Word(second, expected::kMyid, 6), "QX1BBB");
}

TEST_P(AutomaticRun, BackslashSeparatesDirectories) {
  WriteImage(8);
  fs::create_directory(dir() / "sub");
  Write("sub/p.txt", "MYID=QX1AAA\r\n");
  // Letter case is ignored in the directory part as well: SUB and Sub both lead to sub.
  auto result = Run({"SUB\\P.TXT", "Sub\\OUT"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Listing(dir() / "sub"), (std::set<std::string>{"p.txt", "OUT.bin"}));
  EXPECT_EQ(Word(Read("sub/OUT.bin"), expected::kMyid, 6), "QX1AAA");
}

TEST_P(AutomaticRun, TheImageFileMayBeOverwrittenAndIsNotReloaded) {
  std::vector<std::uint8_t> image = WriteImage(9);
  Write("a.txt", "MYID=QX1AAA\r\n");
  Write("b.txt", "PA01=77\r\n");
  std::string image_name(release().image_name);
  auto result = Run({"a.txt", image_name, "b.txt", "OUT"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::uint8_t> overwritten = Read(image_name);
  std::vector<std::uint8_t> out = Read("OUT.bin");
  EXPECT_EQ(Word(overwritten, expected::kMyid, 6), "QX1AAA");
  // PA01 comes from b.txt, read after this save, so the overwritten image still holds the original
  // value.
  EXPECT_EQ(overwritten[expected::ParamOffset(1)], image[expected::ParamOffset(1)]);
  EXPECT_EQ(Word(out, expected::kMyid, 6), "QX1AAA");
  EXPECT_EQ(out[expected::ParamOffset(1)], 77);
  // Equal first and last positions mean that the message does not occur twice, so the image was
  // not read again for the second pair.
  EXPECT_EQ(result.err.find("reading: " + image_name), result.err.rfind("reading: " + image_name));
}

// Another build under test (the Windows programs under Wine) writes the same
// bytes, shows the same screen and ends with the same exit code as this
// build, on random patch control files of its release, a part of them with a
// byte changed at random (faulty lines of every kind).
TEST_P(AutomaticRun, AnotherBuildWritesTheSameBytesAndExitCodesAsThisOne) {
  if (!testing_support::ThroughRunner()) GTEST_SKIP() << "no other build under test";
  std::mt19937 random(GetParam().release->routes ? 1818 : 8181);
  // This build works in a directory of its own with the same input, so both can use the same file
  // names and their listings can be compared.
  testing_support::TempDir here;
  int faulty = 0;
  for (int run = 0; run < 30; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<std::uint8_t> image = WriteImage(static_cast<std::uint32_t>(900 + run));
    testing_support::WriteFile(here / release().image_name, image);
    PatchMaker maker(random, release());
    std::vector<std::string> arguments;
    int pairs = 1 + static_cast<int>(random() % 4);
    for (int k = 1; k <= pairs; ++k) {
      std::string text = maker.Make(image);
      if (!text.empty() && random() % 3 == 0) {
        // Puts a printable character, from blank (32) to '~' (126), at a random place. It may
        // equal the old one or leave the line valid, so faulty counts altered files rather than
        // failing ones. The check for empty text avoids a remainder by zero.
        text[random() % text.size()] = static_cast<char>(' ' + random() % 95);
        ++faulty;
      }
      std::string patch = "P" + std::to_string(k) + ".TXT";
      Write(patch, text);
      testing_support::WriteFile(here / patch, text);
      arguments.push_back(patch);
      arguments.push_back("O" + std::to_string(k));
    }
    auto other = Run(arguments);
    auto own = testing_support::RunProcess(GetParam().built_here(), arguments, here.path());
    EXPECT_EQ(other.exit_code, own.exit_code);
    EXPECT_EQ(other.err, own.err);
    EXPECT_EQ(other.out, own.out);
    EXPECT_EQ(Listing(), Listing(here.path()));
    for (int k = 1; k <= pairs; ++k) {
      std::string name = "O" + std::to_string(k) + ".bin";
      // After a fault the later outputs do not exist; the listings compared above show whether
      // both builds stopped at the same pair.
      if (!fs::exists(here / name)) continue;
      EXPECT_TRUE(Read(name) == testing_support::ReadFile(here / name)) << name;
      // Removed in both places, or the next run's listings would contain outputs of this one.
      fs::remove(dir() / name);
      fs::remove(here / name);
    }
  }
  RecordProperty("faulty_patch_files", faulty);
}

// /dev/stdin and /dev/fd/N (a process substitution) lead to a link of /proc
// that names a pipe ("pipe:[1234]"), not a path: the patch control file is
// read from the pipe, and an output that is a link to /dev/stdout writes the
// whole image into the pipe, in place.
TEST_P(AutomaticRun, PatchFilesAndOutputsThroughPipes) {
  if (testing_support::ThroughRunner()) GTEST_SKIP() << "Linux's /dev/stdin and /proc links";
  WriteImage(10);
  Write("p.txt", "MYID=QX1PIP\r\nPA01=77\r\n");
  ASSERT_EQ(Run({"p.txt", "REF"}).exit_code, 0);
  const std::vector<std::uint8_t> reference = Read("REF.bin");
  // "PIPE" gets ".bin" like other names without a dot, so the program opens this link and with it
  // its own standard output.
  fs::create_symlink("/dev/stdout", dir() / "PIPE.bin");
  const std::string program = testing_support::ShellQuote(GetParam().binary().string());
  const std::pair<std::string, const char*> cases[] = {
      {"cat p.txt | " + program + " /dev/stdin OUT1", "OUT1.bin"},
      {program + " <(cat p.txt) OUT2", "OUT2.bin"},
      {program + " p.txt PIPE | cat > PIPED", "PIPED"},
  };
  for (const auto& [line, saved] : cases) {
    SCOPED_TRACE(line);
    // bash is needed for <(...) and pipefail. Without pipefail the third line would return the
    // exit code of cat and hide a failure of the program.
    testing_support::ProcessResult result =
        testing_support::RunProcess("/bin/bash", {"-c", "set -o pipefail; " + line}, dir());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(Read(saved) == reference) << saved << " is not the image";
  }
  EXPECT_EQ(Listing(),
            (std::set<std::string>{"OUT1.bin", "OUT2.bin", "PIPE.bin", "PIPED", "REF.bin", "p.txt",
                                   std::string(release().image_name)}));
}

// Runs the tests above once per entry of kPrograms, which is why they take the image name and
// release-dependent offsets from release().
INSTANTIATE_TEST_SUITE_P(Programs, AutomaticRun, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
