// ApplySettings: each setting lands on exactly its bytes, and nothing else in
// the image changes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/core/core_fixture.h"

namespace {

using namespace core_tests;
using image::Settings;

// Works on the image in place and may be called again on the same run, as each save in interactive
// mode does. The tests below rely on this.
void Apply(Loaded& loaded) {
  image::ApplySettings(loaded.settings, ThisProfile(), loaded.image);
}

// The offsets where two images differ, for a readable failure.
std::string Differences(const image::FirmwareImage& got, const image::FirmwareImage& want) {
  // Gives one line for each differing offset, such as "140: 0 instead of 96". An empty result
  // means that the images are equal in every byte.
  std::string text;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      text += std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " +
              std::to_string(want[i]) + "\n";
    }
  }
  return text;
}

TEST(ApplySettings, WithoutPatchLinesOnlySsidAndTheRouteStartValuesAreWritten) {
  examples::ImageBytes loaded = MakeImage(21);
  Loaded run = StartWith(loaded);
  Apply(run);
  image::FirmwareImage want = loaded;
  // SSID 0 is written even without a patch line, as 96 + 2 * 0.
  want[140] = 96;
  if (ThisRelease().routes) {
    std::string_view start = "ZIEL4 `DIGI1 `";
    // The 14 characters fill both route fields: ZIEL from 10686 and DIGI from 10693.
    std::copy(start.begin(), start.end(), want.begin() + 10686);
  }
  EXPECT_EQ(Differences(run.image, want), "");
}

// Settings are applied once before the case sets its value. The bytes that are written in any case
// are then already in the expected image, and what changes afterwards comes from the one setting
// alone.
TEST(ApplySettings, EachSettingWritesExactlyItsBytes) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> set;
    std::map<std::size_t, std::uint8_t> bytes;  // what must change, and to what
    // On a release without routes such a case still runs, but then the setting must change nothing
    // at all.
    bool routes_only = false;
  };
  const expected::Release& r = ThisRelease();
  // Maps each character to its own offset, zero bytes included, since the length comes from the
  // view and not from a terminator.
  auto text_bytes = [](std::size_t offset, std::string_view text) {
    std::map<std::size_t, std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
      bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
  };
  // The three texts fill their fields exactly. CTXT is text, blank, zero byte and blanks: 5 + 1 +
  // 1 + 15 = 22. QTXT has no blank before the zero byte: 3 + 1 + 17 = 21. CMDT has its zero byte
  // at the very end: 3 + 77 + 1 = 81.
  const std::string ctxt = std::string("Hello") + " " + '\0' + std::string(15, ' ');
  const std::string qtxt = std::string("Bye") + '\0' + std::string(17, ' ');
  const std::string cmdt = std::string("A\rB") + std::string(77, ' ') + '\0';
  const std::string pwrd(80, 'W');
  // Words go low byte first: 600 is 2 * 256 + 88, so 88 comes before 2. SSID 15 gives 96 + 2 * 15
  // = 126. Of 0x0301 for PA33 only the low byte 1 is written. Some values lie outside the
  // parameter's limits, such as 0x0A0B for PA18: ApplySettings writes what it is given, and the
  // limits are checked when the line is read.
  const std::vector<Case> cases = {
      {"PA09=600", [](Settings& s) { s.value(9) = 600; }, {{175, 88}, {176, 2}}},
      {"PA07=65535", [](Settings& s) { s.value(7) = 65535; }, {{171, 255}, {172, 255}}},
      {"PA30=40000", [](Settings& s) { s.value(30) = 40000; }, {{205, 64}, {206, 156}}},
      {"PA18 lies lowest", [](Settings& s) { s.value(18) = 0x0A0B; }, {{147, 0x0B}, {148, 0x0A}}},
      {"PA32 lies highest of the words",
       [](Settings& s) { s.value(32) = 0x1234; },
       {{209, 0x34}, {210, 0x12}}},
      {"PA33 is one byte: 292 stays", [](Settings& s) { s.value(33) = 0x0301; }, {{291, 1}}},
      {"SSID 0", [](Settings& s) { s.texts.ssid = 0; }, {{140, 96}}},
      {"SSID 15", [](Settings& s) { s.texts.ssid = 15; }, {{140, 126}}},
      {"MYID", [](Settings& s) { s.texts.myid.Assign("QX1N  "); }, text_bytes(134, "QX1N  ")},
      {"ALIA", [](Settings& s) { s.texts.alia.Assign("HILL  "); }, text_bytes(141, "HILL  ")},
      {"PWRD", [&](Settings& s) { s.texts.pwrd.Assign(pwrd); }, text_bytes(211, pwrd)},
      {"CTXT", [&](Settings& s) { s.texts.ctxt.Assign(ctxt); }, text_bytes(r.ctxt, ctxt)},
      {"QTXT", [&](Settings& s) { s.texts.qtxt.Assign(qtxt); }, text_bytes(r.qtxt, qtxt)},
      {"CMDT", [&](Settings& s) { s.texts.cmdt.Assign(cmdt); }, text_bytes(r.cmdt, cmdt)},
      {"ZIEL", [](Settings& s) { s.texts.ziel.Assign("QX2DST\x66"); },
       text_bytes(10686, "QX2DST\x66"), true},
      {"DIGI", [](Settings& s) { s.texts.digi.Assign("QX3DIG~"); }, text_bytes(10693, "QX3DIG~"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded run = StartWith(MakeImage(22));
    Apply(run);
    // Taken after the first pass and before the setting is changed; taken any later it would
    // already contain the result under test.
    image::FirmwareImage want = run.image;
    c.set(run.settings);
    Apply(run);
    if (!c.routes_only || r.routes) {
      for (const auto& [offset, value] : c.bytes) want[offset] = value;
    }
    // The whole image is compared, so a write that runs into a neighbouring field fails too.
    EXPECT_EQ(Differences(run.image, want), "");
  }
}

TEST(ApplySettings, AnUnsetTextLeavesTheImageTextAndASetOneStaysForLaterCycles) {
  const expected::Release& r = ThisRelease();
  examples::ImageBytes loaded = MakeImage(23);
  Loaded run = StartWith(loaded);
  Apply(run);
  auto at = [&run](std::size_t offset, std::size_t n) {
    return std::string(run.image.begin() + static_cast<long>(offset),
                       run.image.begin() + static_cast<long>(offset + n));
  };
  auto loaded_at = [&](std::size_t offset, std::size_t n) {
    return std::string(loaded.begin() + static_cast<long>(offset),
                       loaded.begin() + static_cast<long>(offset + n));
  };
  // An unset text is passed over and not written as blanks. The lengths 22, 21 and 81 are those of
  // the whole fields.
  EXPECT_EQ(at(r.ctxt, 22), loaded_at(r.ctxt, 22));
  EXPECT_EQ(at(r.qtxt, 21), loaded_at(r.qtxt, 21));
  EXPECT_EQ(at(r.cmdt, 81), loaded_at(r.cmdt, 81));
  // A second cycle that sets only PA01 still writes the CTXT of the first.
  const std::string ctxt = std::string("Hi") + " " + '\0' + std::string(18, ' ');
  run.settings.texts.ctxt.Assign(ctxt);
  Apply(run);
  run.settings.value(1) = 42;
  Apply(run);
  // The settings outlive a cycle, so the text is written again with each save until another line
  // replaces it.
  EXPECT_EQ(at(r.ctxt, 22), ctxt);
  // PA01 is the word at 159, and 42 fits in its low byte.
  EXPECT_EQ(run.image[159], 42);
}

}  // namespace
