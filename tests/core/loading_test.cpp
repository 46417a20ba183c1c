// Loading the image and checking its signon, and the start state of the
// tables: the whole program runs in-process in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include "tests/core/core_fixture.h"
#include "tests/support/in_process.h"
#include "tests/support/process.h"
#include "tests/support/system_call_faults.h"

namespace {

namespace faults = testing_support::faults;

using namespace core_tests;
using testing_support::ReadFile;
using testing_support::RunInProcess;
using testing_support::ScreenText;
using testing_support::WriteFile;

// The text takes in the release's signon, so the tests below serve both releases.
std::string NotFoundLine() {
  return "Signon '" + std::string(ThisRelease().signon) + "' not found !";
}

TEST(Loading, SignonIsSearchedOnlyInsideItsWindowAndCaseSensitive) {
  struct Case {
    const char* name;
    std::size_t offset;
    bool flip_case;
    int exit_code;
    bool first_letter_before = false;  // a start that fails just before the signon
  };
  const Case cases[] = {
      {"first offset of the window", 19001, false, 0},
      {"last offset of the window", 25000, false, 0},
      {"one before the window", 19000, false, 65},
      {"one after the window", 25001, false, 65},
      {"letter case differs", 21000, true, 65},
      {"its first letter also just before it", 21000, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    examples::ImageBytes bytes = MakeImage(7, c.offset);
    if (c.flip_case) bytes[c.offset] = 'k';  // "korvix"
    if (c.first_letter_before) bytes[c.offset - 1] = 'K';
    WriteFile(dir / ThisRelease().image_name, AsVector(bytes));
    WriteFile(dir / "p.txt", "");
    auto result = RunInProcess({"p.txt", "OUT"});
    EXPECT_EQ(result.exit_code, c.exit_code);
    bool refused = ScreenText(result.screen).find(NotFoundLine()) != std::string::npos;
    EXPECT_EQ(refused, c.exit_code != 0);
    EXPECT_EQ(std::filesystem::exists(dir / "OUT.bin"), c.exit_code == 0);
  }
}

// An empty file can be read without an I/O error, so the run gets as far as the signon search and
// ends with 65 and not with the 66 of an unreadable image.
TEST(Loading, AnEmptyImageFileHasNoSignon) {
  WorkDir dir;
  WriteFile(dir / ThisRelease().image_name, "");
  WriteFile(dir / "p.txt", "");
  auto result = RunInProcess({"p.txt", "OUT"});
  EXPECT_EQ(result.exit_code, 65);
  EXPECT_NE(ScreenText(result.screen).find(NotFoundLine()), std::string::npos);
  EXPECT_EQ(result.screen.bells, 0u) << "no error block on this path";
  // No byte came from the file, so the whole image still holds the fill value 26, and that is what
  // the search ran over.
  EXPECT_TRUE(std::all_of(result.image.begin(), result.image.end(),
                          [](std::uint8_t b) { return b == 26; }));
}

// The saved image is the loaded one with only the bytes that an empty patch
// control file still writes: the SSID byte (SSID 0) and, in 1.22i, the start
// values of ZIEL and DIGI.
std::vector<std::uint8_t> SavedFromEmptyPatch(std::vector<std::uint8_t> loaded) {
  // Does two jobs: a longer file is cut to 32768 bytes and a shorter one is filled up with 26. A
  // file of 20000 bytes gets 12768 of them. The parameter is a copy, so the caller's bytes stay as
  // they were.
  loaded.resize(32768, 26);
  // The SSID is stored as 96 plus twice its number, so SSID 0 gives 96.
  loaded[expected::kSsid] = 96;
  if (ThisRelease().routes) {
    std::string_view start = "ZIEL4 `DIGI1 `";
    // One copy covers both fields because they adjoin: the start value of ZIEL is 7 characters
    // long, and DIGI begins at 10686 + 7 = 10693.
    std::copy(start.begin(), start.end(), loaded.begin() + ThisRelease().ziel);
  }
  return loaded;
}

TEST(Loading, ImageFilesOfAnyLengthGiveA32768ByteImageTakenUnchanged) {
  struct Case {
    const char* name;
    std::size_t length;
    std::size_t signon_offset;
  };
  // Each signon must lie inside the search window and also inside the file. The short file ends at
  // 20000, so its signon is placed at 19500 and not at 21000 as in the other two.
  const Case cases[] = {
      {"short file: the tail is 26", 20000, 19500},
      {"exact size", 32768, 21000},
      {"long file: only the first 32768 bytes", 65536, 21000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    std::vector<std::uint8_t> file = AsVector(MakeImage(3, c.signon_offset));
    // For the long file the bytes past 32768 are 0x5A, which differs from the fill value 26. The
    // short file is cut here, after its signon.
    file.resize(c.length, 0x5A);
    for (std::size_t i = 0; i < file.size(); ++i) {
      if (i % 1000 == 999)
        file[i] = static_cast<std::uint8_t>(std::array{0, 10, 13, 26, 255}[i % 5]);
    }
    WriteFile(dir / ThisRelease().image_name, file);
    WriteFile(dir / "p.txt", "");
    faults::Disarm();  // counts the calls from here
    auto result = RunInProcess({"p.txt", "OUT"});
    // Without a successful run there is no OUT.bin to read, so the case ends here.
    ASSERT_EQ(result.exit_code, 0);
    // The image is read with one read (a shorter file needs a second, which
    // finds its end) and written with one write; the empty patch control file
    // takes one read.
    EXPECT_EQ(faults::Calls(faults::Target::kFileRead), c.length < 32768 ? 3u : 2u);
    EXPECT_EQ(faults::Calls(faults::Target::kOutputWrite), 1u);
    // The part of the file that can reach the image: all 20000 bytes of the short file, but only
    // 32768 of the 65536 in the long one.
    std::vector<std::uint8_t> loaded(file.begin(),
                                     file.begin() + static_cast<long>(std::min(c.length, 32768ul)));
    std::vector<std::uint8_t> saved = ReadFile(dir / "OUT.bin");
    ASSERT_EQ(saved.size(), 32768u);
    EXPECT_TRUE(saved == SavedFromEmptyPatch(loaded));
  }
}

// An image through a FIFO comes in pieces: the first read finds a part of
// it, the reads after it the rest. It is taken as a file of the same bytes.
TEST(Loading, AnImageThatComesInPiecesIsTakenAsAFileOfTheSameBytes) {
  constexpr std::size_t kFirstPiece = 1000;
  for (std::size_t length : {std::size_t{20000}, std::size_t{40000}}) {
    SCOPED_TRACE(length);
    WorkDir dir;
    std::vector<std::uint8_t> file = AsVector(MakeImage(4, 19500));
    file.resize(length, 0x5A);
    std::string fifo = (dir / ThisRelease().image_name).string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open from the start, so that the program's open finds a writer.
    int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, file.data(), kFirstPiece), static_cast<ssize_t>(kFirstPiece));
    WriteFile(dir / "p.txt", "");
    // The rest once the first piece has been read; then the end.
    ssize_t rest_written = -1;
    std::thread rest([&] {
      bool taken = testing_support::Eventually([&] {
        int unread = -1;
        return ::ioctl(writer, FIONREAD, &unread) == 0 && unread == 0;
      });
      if (taken)
        rest_written = ::write(writer, file.data() + kFirstPiece, file.size() - kFirstPiece);
      ::close(writer);
    });
    auto result = RunInProcess({"p.txt", "OUT"});
    rest.join();
    ASSERT_EQ(rest_written, static_cast<ssize_t>(file.size() - kFirstPiece));
    ASSERT_EQ(result.exit_code, 0) << ScreenText(result.screen);
    std::vector<std::uint8_t> loaded(file.begin(),
                                     file.begin() + static_cast<long>(std::min(length, 32768ul)));
    std::vector<std::uint8_t> saved = ReadFile(dir / "OUT.bin");
    ASSERT_EQ(saved.size(), 32768u);
    EXPECT_TRUE(saved == SavedFromEmptyPatch(loaded));
  }
}

// The file on disk has its name in small letters while the program's default name is in capitals,
// so on a case-sensitive file system opening that name as it stands would fail.
TEST(Loading, TheImageNameIsFoundWithoutRegardToCase) {
  WorkDir dir;
  std::string lower(ThisRelease().image_name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return std::tolower(c); });
  examples::ImageBytes bytes = MakeImage(5);
  WriteFile(dir / lower, AsVector(bytes));
  WriteFile(dir / "p.txt", "");
  auto result = RunInProcess({"p.txt", "OUT"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(ReadFile(dir / "OUT.bin") == SavedFromEmptyPatch(AsVector(bytes)));
}

TEST(Tables, StartStateComesFromTheImageWhereTheProgramLeavesItOpen) {
  examples::ImageBytes bytes = MakeImage(11);
  Loaded loaded = StartWith(bytes);
  for (int n = 1; n <= 33; ++n) {
    SCOPED_TRACE(n);
    // Parameters are counted from 1 and the array from 0, so PA01 is element 0.
    const expected::Parameter& want = expected::kParameters[n - 1];
    const image::ParamLayout& entry = image::Layout(n);
    std::string name(want.name);
    // The program keeps each name at a fixed 11 characters: "Frack" is followed by six blanks,
    // while "Full-Duplex" fills the field.
    name.resize(11, ' ');
    EXPECT_EQ(image::ParamName(n).view(), name);
    EXPECT_EQ(entry.offset, want.offset);
    EXPECT_EQ(entry.min, want.min);
    EXPECT_EQ(entry.max, want.max);
    // Words are stored with the low byte first: 44 followed by 1 is 300. PA33 is a single byte,
    // and the byte after it must not get into its value.
    unsigned value =
        n == 33 ? bytes[want.offset] : bytes[want.offset] | bytes[want.offset + 1] << 8;
    EXPECT_EQ(loaded.settings.value(n), value);
  }
  const image::TextSettings& texts = loaded.settings.texts;
  // Reads the storage and not the view, because the view of an unset text is empty while its
  // storage already holds characters.
  auto chars = [](const auto& text) {
    return std::string(text.storage().begin(), text.storage().end());
  };
  auto image_at = [&](std::size_t offset, std::size_t n) {
    return std::string(bytes.begin() + static_cast<long>(offset),
                       bytes.begin() + static_cast<long>(offset + n));
  };
  // Size 0 means that no patch line has set the text yet. The checks below show that the
  // characters of the image are there all the same.
  EXPECT_EQ(texts.myid.size(), 0u);
  EXPECT_EQ(texts.alia.size(), 0u);
  EXPECT_EQ(texts.pwrd.size(), 0u);
  EXPECT_EQ(chars(texts.myid), image_at(expected::kMyid, 6));
  EXPECT_EQ(chars(texts.alia), image_at(expected::kAlia, 6));
  EXPECT_EQ(chars(texts.pwrd), image_at(expected::kPwrd, 80));
  // The SSID does not start from the image. This is why a save without an SSID line still writes
  // the byte for SSID 0.
  EXPECT_EQ(texts.ssid, 0);
  EXPECT_TRUE(texts.ctxt.empty());
  EXPECT_TRUE(texts.qtxt.empty());
  EXPECT_TRUE(texts.cmdt.empty());
  if (ThisRelease().routes) {
    EXPECT_EQ(texts.ziel.view(), "ZIEL4 `");
    EXPECT_EQ(texts.digi.view(), "DIGI1 `");
  }
}

// Compares the profile with offsets written down separately for the tests, so changing an offset
// means changing both places. ZIEL and DIGI are compared only where the release has them.
TEST(Tables, PlacementFollowsTheRelease) {
  const expected::Release& release = ThisRelease();
  const profiles::FieldPlacement& p = ThisProfile().placement;
  EXPECT_EQ(p.myid, 134);
  EXPECT_EQ(p.alia, 141);
  EXPECT_EQ(p.ssid, 140);
  EXPECT_EQ(p.pwrd, 211);
  EXPECT_EQ(p.ctxt, release.ctxt);
  EXPECT_EQ(p.qtxt, release.qtxt);
  EXPECT_EQ(p.cmdt, release.cmdt);
  if (release.routes) {
    EXPECT_EQ(p.ziel, 10686);
    EXPECT_EQ(p.digi, 10693);
  }
  EXPECT_EQ(ThisProfile().default_image_name, release.image_name);
  EXPECT_EQ(ThisProfile().signon, release.signon);
}

}  // namespace
