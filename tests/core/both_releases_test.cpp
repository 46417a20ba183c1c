// The core as a library: one process loads images of both releases, reads a
// patch control file into the settings of each, summarises them and patches
// them, with nothing shared between the two but the constant tables.
#include <gtest/gtest.h>

#include <string>

#include "examples/image_generator.h"
#include "image/firmware_image.h"
#include "image/settings.h"
#include "patchfile/reader.h"
#include "patchfile/summary.h"
#include "platform/console/console.h"
#include "profiles/releases.h"
#include "verification/expected_layout.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScreenLine;
using testing_support::WriteFile;

// One run's state for one release: the profile that drives the code under test, the expected
// layout its results are checked against, and the image and settings being worked on. The test
// fills two of these completely before it patches either, so that state leaking from one release
// into the other would show in the summaries or the image bytes. Both pointers stay unset until
// the first loop assigns them.
struct Loaded {
  const profiles::FirmwareProfile* profile;
  const expected::Release* release;
  image::FirmwareImage image{};
  image::Settings settings;
};

TEST(BothReleases, LoadReadSummariseAndPatchInOneProcess) {
  testing_support::TempDir dir;
  // In the order of profiles::kReleases, since one index picks from both; the sign-on checks below
  // fail if the two orders differ.
  const expected::Release* releases[] = {&expected::k122i, &expected::k122e};
  Loaded loaded[2];
  for (std::size_t r = 0; r < 2; ++r) {
    const profiles::FirmwareProfile& profile = *profiles::kReleases[r];
    examples::ImageBytes bytes;
    // Seeds 40 and 41 give the images different contents; the last check generates the second one
    // again from 41.
    examples::GenerateImage(profile, 40 + static_cast<std::uint32_t>(r), bytes);
    WriteFile(dir / profile.default_image_name,
              std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    loaded[r].profile = &profile;
    loaded[r].release = releases[r];
  }
  // Both images are loaded before either is read into.
  for (Loaded& l : loaded) {
    platform::files::InputFile file;
    ASSERT_EQ(platform::files::OpenRead((dir / l.profile->default_image_name).string(), file), 0);
    ASSERT_FALSE(image::ReadImage(file, l.image));
    EXPECT_TRUE(image::HasSignon(l.image, l.release->signon));
    EXPECT_FALSE(image::HasSignon(
        l.image, (l.release == &expected::k122i ? expected::k122e : expected::k122i).signon));
    l.settings = image::StartSettings(l.image, *l.profile);
  }
  // One text for both releases: the ZIEL line must not count as a fault in 1.22e either. SSID and
  // DIGI are left out, so the summary shows SSID 0 and DIGI1-0 for them.
  WriteFile(dir / "p.txt", "MYID=QX1NOD\r\nZIEL=qx2dst-3\r\nPA18=7\r\nCTXT=Hello\r\n");
  for (Loaded& l : loaded) {
    SCOPED_TRACE(std::string(l.profile->release));
    platform::files::InputFile file;
    ASSERT_EQ(platform::files::OpenRead((dir / "p.txt").string(), file), 0);
    patchfile::ReadOutcome outcome = patchfile::ReadPatchFile(file, l.settings, *l.profile);
    ASSERT_FALSE(outcome.fault);
    ASSERT_FALSE(outcome.io_failure);

    platform::console::Prepare(platform::console::Output::kModelOnly);
    ASSERT_FALSE(patchfile::ShowSummary(l.settings, *l.profile));
    const platform::Screen& screen = platform::console::Model();
    EXPECT_EQ(ScreenLine(screen, 3), "Ident:   Call: QX1NOD  SSID: 0");
    EXPECT_EQ(ScreenLine(screen, l.release->routes ? 19 : 20), "CTXT: 'Hello '     QTXT: ''");
    if (l.release->routes) {
      EXPECT_EQ(ScreenLine(screen, 21), "ZIEL: QX2DST-3   DIGI: DIGI1-0");
    } else {
      // The 1.22i pass ran first and had its ZIEL line in this row, so the row must not keep that
      // text.
      EXPECT_EQ(ScreenLine(screen, 21), "");
      EXPECT_EQ(ScreenLine(screen, 22), "CMDT: ''");
    }

    image::ApplySettings(l.settings, *l.profile, l.image);
    auto at = [&l](std::size_t offset, std::size_t n) {
      return std::string(l.image.begin() + static_cast<long>(offset),
                         l.image.begin() + static_cast<long>(offset + n));
    };
    EXPECT_EQ(at(expected::kMyid, 6), "QX1NOD");
    // The table counts from 0, so index 17 is PA18.
    EXPECT_EQ(l.image[expected::kParameters[17].offset], 7);
    // The explicit length 7 keeps the closing NUL in the comparison: five letters, the added space
    // and the NUL.
    EXPECT_EQ(at(l.release->ctxt, 7), std::string("Hello \0", 7));
    if (l.release->routes) {
      // The seventh byte holds the SSID as 96 + 2 * SSID: for 3 that is 102, or 0x66.
      EXPECT_EQ(at(l.release->ziel, 7), "QX2DST\x66");
    }
  }
  // The 1.22e image never received a ZIEL: the bytes where 1.22i keeps it
  // are the image's own.
  examples::ImageBytes original;
  // Must repeat the release and seed of loaded[1], 40 + 1, to give the bytes from before patching.
  examples::GenerateImage(profiles::kRelease122e, 41, original);
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_EQ(loaded[1].image[expected::k122i.ziel + i], original[expected::k122i.ziel + i]);
  }
}

}  // namespace
