// Hostile input against the built programs: one table of bad inputs, each
// with the exit code, the text the screen shows (standard error without a
// terminal) and what must be on disk afterwards. None may crash or hang.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/process/process_fixture.h"
#include "tests/support/tmux.h"

namespace process_tests {
namespace {

using HostileInput = ProcessTest;

// Two parameterized tests run a built program as a child process in the fixture's directory and
// judge it by exit code, captured standard error and the files left behind. The first walks a
// table: for each row the directory is emptied, the row's setup writes the input files, the
// program runs, and the row's optional check reads the output back. Setup and check share one
// local copy of the image, so a check can compare the output with what went in. The second test
// compares runs that have closed descriptors with a reference run that has them open.
constexpr std::size_t kMegabyte = 1024 * 1024;

// A file of the given size whose bytes are zero except for the text at its
// start and the text at its end; the zeros between are a hole on disk.
void WriteSparse(const fs::path& path, std::string_view head, std::uint64_t size,
                 std::string_view tail) {
  // O_TRUNC drops earlier content, so the range between the two texts is never written and reads
  // as zeros.
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(::pwrite(descriptor, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  // The tail ends exactly at the requested size, so size must be at least tail.size() or the
  // unsigned subtraction wraps. For 100 MB (104857600) and the 10-byte tail used below, it starts
  // at 104857590.
  auto at = static_cast<off_t>(size - tail.size());
  ASSERT_EQ(::pwrite(descriptor, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
  // With a tail the file already has this length; with an empty tail this call is what extends it.
  ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(size)), 0);
  ::close(descriptor);
}

// An image that is too short yields a text instead of a read past its end, so a comparison with an
// expected value fails with a readable message.
std::string Bytes(const std::vector<std::uint8_t>& image, std::size_t offset, std::size_t n) {
  if (image.size() < offset + n) return "(image too short)";
  return std::string(image.begin() + static_cast<long>(offset),
                     image.begin() + static_cast<long>(offset + n));
}

// Words are stored low byte first: the bytes 07 00 give 7. The result for a short image,
// 0xFFFFFFFF, lies above the largest word, 65535, so it can't be mistaken for a stored value.
unsigned WordAt(const std::vector<std::uint8_t>& image, std::size_t offset) {
  return image.size() < offset + 2 ? 0xFFFFFFFF : image[offset] | (image[offset + 1] << 8);
}

struct Case {
  const char* name;
  // Runs just before the program, not when the table is built, because the directory is emptied
  // between rows.
  std::function<void()> setup;
  std::vector<std::string> arguments;
  int exit_code;
  std::vector<std::string> shown;  // each somewhere on the screen
  // Rows that leave this out are judged only by exit code, shown text and the checks common to all
  // rows.
  std::function<void()> check = nullptr;
};

// Failed EXPECT checks don't stop the loop, so one bad row still lets the later rows run;
// SCOPED_TRACE names the row in the failure message.
TEST_P(HostileInput, BadInputsGetAClearAnswerAndLoseNothing) {
  const std::string image_name(release().image_name);
  const std::string signon(GetParam().profile->signon);
  const std::string megabyte_of_x(kMegabyte, 'x');
  // Unlike the text of x's, this one has blanks, which decides whether a faulty line is shown or
  // masked. Either way 100 characters appear: "PA99=" and 75 more fill 80 columns, and the
  // remaining 20 go on the next line.
  std::string megabyte_of_words;
  while (megabyte_of_words.size() < kMegabyte) megabyte_of_words += "nodes ";
  std::vector<std::uint8_t> image;
  auto with_image = [&]() { image = WriteImage(21); };
  // Returns a setup function for the common case of a good image plus P.TXT. The text is captured
  // by value because the parameter is gone by the time the setup runs; the image is captured by
  // reference so that the check sees it.
  auto patch = [&](std::string text) {
    return [&, text]() {
      image = WriteImage(21);
      Write("P.TXT", text);
    };
  };
  // Uses EXPECT because an ASSERT can't be used in a function that returns a value. After a wrong
  // size the bytes are still returned, and Bytes and WordAt cope with a short image.
  auto saved_image = [&](const std::string& name) {
    std::vector<std::uint8_t> out = Read(name);
    EXPECT_EQ(out.size(), 32768u) << name;
    return out;
  };
  // 127 pairs make 254 arguments, and the one added after the loop makes 255.
  std::vector<std::string> many{};
  for (int pair = 1; pair <= 127; ++pair) {
    many.push_back("P.TXT");
    many.push_back("O" + std::to_string(pair));
  }
  many.push_back("ODD");  // the 255th argument, never used

  const Case cases[] = {
      {"an empty patch control file",
       patch(""),
       {"P.TXT", "OUT"},
       0,
       {"saving: OUT.bin"},
       [&]() { saved_image("OUT.bin"); }},
      {"an empty image file",
       [&]() {
         Write(image_name, "");
         Write("P.TXT", "MYID=QX1NOD\r\n");
       },
       {"P.TXT", "OUT"},
       65,
       {"Signon '" + signon + "' not found !"},
       [&]() { EXPECT_FALSE(fs::exists(dir() / "OUT.bin")); }},
      {"a 100 MB patch control file, one line of zero bytes between two settings",
       [&]() {
         image = WriteImage(21);
         // The tail's leading line end closes the line of zeros, so PA01 starts a line of its own.
         WriteSparse(dir() / "P.TXT", "MYID=QX1BIG\r\n", 100 * kMegabyte, "\r\nPA01=7\r\n");
       },
       {"P.TXT", "OUT"},
       0,
       {"saving: OUT.bin"},
       [&]() {
         std::vector<std::uint8_t> out = saved_image("OUT.bin");
         EXPECT_EQ(Bytes(out, expected::kMyid, 6), "QX1BIG");
         EXPECT_EQ(WordAt(out, expected::ParamOffset(1)), 7u)
             << "the line after the 100 MB is read";
       }},
      {"a 1 GB sparse image: only its first 32768 bytes count",
       [&]() {
         image = WriteImage(21);
         // Growing the file by truncate appends zeros and leaves the original bytes at the front.
         ASSERT_EQ(::truncate((dir() / image_name).c_str(), 1024 * kMegabyte), 0);
         Write("P.TXT", "MYID=QX1GIG\r\n");
       },
       {"P.TXT", "OUT"},
       0,
       {"saving: OUT.bin"},
       [&]() {
         std::vector<std::uint8_t> out = saved_image("OUT.bin");
         EXPECT_EQ(Bytes(out, expected::kMyid, 6), "QX1GIG");
         // Compares a stretch that the MYID line doesn't touch with the image as it was before it
         // was enlarged.
         EXPECT_EQ(Bytes(out, 20000, 100), Bytes(image, 20000, 100));
       }},
      {"zero bytes in a MYID value are stored as they are",
       patch(std::string("MYID=\0QX\0\0\0\r\n", 14)),
       {"P.TXT", "OUT"},
       0,
       {"saving: OUT.bin"},
       [&]() {
         // The explicit length is needed: without it the string would end at its first zero byte
         // and be empty.
         EXPECT_EQ(Bytes(saved_image("OUT.bin"), expected::kMyid, 6), std::string("\0QX\0\0\0", 6));
       }},
      {"a zero byte as a parameter value",
       patch(std::string("PA01=\0\r\n", 8)),
       {"P.TXT", "OUT"},
       53,
       {"Error detected something wrong with the value after '=' in the following line:\n\nPA01=?"},
       [&]() { EXPECT_FALSE(fs::exists(dir() / "OUT.bin")); }},
      {"a CTXT line of 1 MB: its first 100 characters count, the next line is read",
       patch("CTXT=" + megabyte_of_x + "\r\nPA01=7\r\n"),
       {"P.TXT", "OUT"},
       0,
       {"saving: OUT.bin"},
       [&]() {
         std::vector<std::uint8_t> out = saved_image("OUT.bin");
         // Of the 95 x's left after "CTXT=" in the first 100 characters, 20 are stored, followed
         // by a blank and a zero byte.
         EXPECT_EQ(Bytes(out, GetParam().release->ctxt, 22),
                   std::string(20, 'x') + std::string(" \0", 2));
         EXPECT_EQ(WordAt(out, expected::ParamOffset(1)), 7u);
       }},
      {"a faulty line of 1 MB is shown as its first 100 characters",
       patch("PA99=" + megabyte_of_words + "\r\n"),
       {"P.TXT", "OUT"},
       52,
       {"number after 'PA'is wrong in the following line:\n\nPA99=" +
        megabyte_of_words.substr(0, 75) + "\n" + megabyte_of_words.substr(75, 20) +
        "\n\n\nProgram haltet"}},
      {"a faulty line of 1 MB without a blank is masked as a password",
       patch("PA99=" + megabyte_of_x + "\r\n"),
       {"P.TXT", "OUT"},
       52,
       {"number after 'PA'is wrong in the following line:\n\nPA99=" + std::string(75, '*') + "\n" +
        std::string(20, '*') + "\n\n\nProgram haltet"}},
      {"file names with blanks and quotes are names like any other",
       [&]() {
         image = WriteImage(21);
         Write("A B.TXT", "MYID=QX1BLK\r\n");
         Write("\"Q\".TXT", "ALIA=QUOTE\r\n");
       },
       {"A B.TXT", "O U T", "\"Q\".TXT", "'O'"},
       0,
       {"saving: O U T.bin", "saving: 'O'.bin"},
       [&]() {
         EXPECT_EQ(Bytes(saved_image("O U T.bin"), expected::kMyid, 6), "QX1BLK");
         // ALIA is padded with blanks to six characters, so the five letters of QUOTE are followed
         // by one.
         EXPECT_EQ(Bytes(saved_image("'O'.bin"), expected::kAlia, 6), "QUOTE ");
       }},
      {"names through \"..\" stay where they point (the dot of \"..\" keeps .bin away)",
       [&]() {
         image = WriteImage(21);
         // Both names go down into this directory and back up, so P.TXT and the output lie beside
         // it, not in it.
         fs::create_directory(dir() / "sub");
         Write("P.TXT", "MYID=QX1DOT\r\n");
       },
       {"sub\\..\\P.TXT", "sub\\..\\O"},
       0,
       {"saving: sub\\..\\O\n"},
       [&]() { EXPECT_EQ(Bytes(saved_image("O"), expected::kMyid, 6), "QX1DOT"); }},
      {"\"..\" as the patch control file is a directory",
       with_image,
       {"..", "OUT"},
       66,
       {"cannot open ..: Is a directory"}},
      {"a very long output argument is refused before anything is done",
       patch("MYID=QX1\r\n"),
       {"P.TXT", std::string(100000, 'L')},
       64,
       {"file name longer than 13 characters: " + std::string(43, 'L')},
       [&]() { EXPECT_EQ(Listing().size(), 2u) << "nothing written"; }},
      {"a very long patch control file argument is refused",
       with_image,
       {std::string(100000, 'P'), "OUT"},
       64,
       {"file name longer than 13 characters: PPPP"}},
      {"255 arguments: 127 pairs, all saved, the odd last one unused",
       patch("MYID=QX1MNY\r\n"),
       many,
       0,
       {"saving: O1.bin", "saving: O127.bin"},
       [&]() {
         std::vector<std::uint8_t> first = saved_image("O1.bin");
         // Every pair applies the same patch file, so applying it again must change nothing and
         // each output must equal the first.
         for (int pair = 2; pair <= 127; ++pair) {
           ASSERT_EQ(Read("O" + std::to_string(pair) + ".bin"), first) << pair;
         }
         EXPECT_FALSE(fs::exists(dir() / "ODD.bin"));
       }},
      {"the output may be the image file itself: it is replaced, memory is not reloaded",
       patch("MYID=QX1IMG\r\n"),
       {"P.TXT", image_name, "P.TXT", "AGAIN"},
       0,
       {"saving: " + image_name},
       [&]() {
         std::vector<std::uint8_t> replaced = saved_image(image_name);
         EXPECT_EQ(Bytes(replaced, expected::kMyid, 6), "QX1IMG");
         // The second pair runs after the image file has been replaced and must still give the
         // same bytes.
         EXPECT_EQ(saved_image("AGAIN.bin"), replaced);
       }},
      {"the output may be the patch control file itself",
       patch("MYID=QX1SLF\r\n"),
       {"P.TXT", "P.TXT"},
       0,
       {"saving: P.TXT"},
       [&]() { EXPECT_EQ(Bytes(saved_image("P.TXT"), expected::kMyid, 6), "QX1SLF"); }},
      {"the same output twice (once in other letter case): the last pair's image stands",
       [&]() {
         image = WriteImage(21);
         Write("a.txt", "MYID=QX1ONE\r\n");
         Write("b.txt", "ALIA=TWO\r\n");
       },
       {"a.txt", "OUT", "b.txt", "out"},
       0,
       {"saving: OUT.bin", "saving: out.bin"},
       [&]() {
         std::vector<std::uint8_t> out = saved_image("OUT.bin");
         // MYID comes from the first pair and ALIA from the second: settings accumulate over the
         // pairs of one run, so the last image holds both.
         EXPECT_EQ(Bytes(out, expected::kMyid, 6), "QX1ONE");
         EXPECT_EQ(Bytes(out, expected::kAlia, 6), "TWO   ");
         // The second name, in lower case, went to the existing OUT.bin instead of creating a file
         // beside it.
         EXPECT_FALSE(fs::exists(dir() / "out.bin"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the entries are removed, not the directory itself; a file left by an earlier row could
    // otherwise satisfy or spoil this row's checks.
    for (const auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
    c.setup();
    testing_support::ProcessResult result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err.substr(0, 2000);
    for (const std::string& text : c.shown) {
      EXPECT_NE(result.err.find(text), std::string::npos)
          << "shows: " << text.substr(0, 200) << "\nscreen:\n"
          << result.err.substr(0, 2000);
    }
    // The screen's text is expected on standard error alone, so anything on standard output is a
    // failure.
    EXPECT_TRUE(result.out.empty()) << result.out;
    for (const auto& entry : fs::directory_iterator(dir())) {
      // A save in progress uses a temporary name that starts with a dot, such as ".OUT.bin." and a
      // suffix; none may remain, whether the run succeeded or failed.
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "a temporary file stays";
    }
    if (c.check) c.check();
  }
}

// Standard descriptors closed by the caller (a cron line with 2>&-): a file
// the program opens must not take their numbers, or the screen's text would
// go into it. The run ends with 0 and the whole image.
TEST_P(HostileInput, ClosedStandardDescriptorsTakeNothing) {
  WriteImage(14);
  Write("p.txt", "MYID=QX1CLO\r\nPWRD=" + std::string(80, 'C') + "\r\n");
  // This run has its standard descriptors open and gives the image that the runs below must
  // reproduce.
  ASSERT_EQ(Run({"p.txt", "REF"}).exit_code, 0);
  const std::vector<std::uint8_t> reference = Read("REF.bin");
  // The path becomes part of a shell command line, so it's quoted to survive blanks and special
  // characters.
  const std::string program = testing_support::ShellQuote(GetParam().binary().string());
  // A newly opened file gets the lowest free number: with only "2>&-" that is 2, the number the
  // screen's text is written to, and with all three closed it is 0.
  for (const char* closed : {"2>&-", ">&- 2>&-", "<&- >&- 2>&-", "<&-"}) {
    SCOPED_TRACE(closed);
    // Without this, the output of the previous form could pass for this one's.
    fs::remove(dir() / "OUT.bin");
    testing_support::ProcessResult result =
        testing_support::RunProcess("/bin/bash", {"-c", program + " p.txt OUT " + closed}, dir());
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both images byte by byte.
    EXPECT_TRUE(Read("OUT.bin") == reference) << "OUT.bin is not the whole image";
    EXPECT_EQ(Read(std::string(release().image_name)).size(), 32768u);
    EXPECT_EQ(Listing().size(), 4u) << "the image, p.txt, REF.bin, OUT.bin";
  }
}

// Both tests run once for each entry of kPrograms, which is why expected names, signon and offsets
// come from GetParam() and release() rather than from constants.
INSTANTIATE_TEST_SUITE_P(Programs, HostileInput, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
