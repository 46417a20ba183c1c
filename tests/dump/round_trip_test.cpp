// The dump as a patch control file: applied to its own image it gives the
// image back; applied to another image of the release it carries over every
// setting it expressed and nothing else.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/dump/dump_fixture.h"
#include "tests/process/patch_maker.h"

namespace dump_tests {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The settings of a release as the tests know them: keyword, offset, width.
struct Field {
  std::string keyword;
  std::size_t offset;
  // Counts the stored end of a text as well: 20 characters, a blank and a zero byte make 22 for
  // CTXT, 20 and a zero byte 21 for QTXT, and 80 and a zero byte 81 for CMDT.
  std::size_t width;
};

std::vector<Field> FieldsOf(const expected::Release& release) {
  std::vector<Field> fields = {{"MYID", expected::kMyid, 6}, {"ALIA", expected::kAlia, 6},
                               {"SSID", expected::kSsid, 1}, {"PWRD", expected::kPwrd, 80},
                               {"CTXT", release.ctxt, 22},   {"QTXT", release.qtxt, 21},
                               {"CMDT", release.cmdt, 81}};
  if (release.routes) {
    fields.push_back({"ZIEL", release.ziel, 7});
    fields.push_back({"DIGI", release.digi, 7});
  }
  for (int n = 1; n <= 33; ++n) {
    char keyword[16];
    std::snprintf(keyword, sizeof keyword, "PA%02d", n);
    // Parameters are words except for the last, PA33, which is a single byte. A width of 2 there
    // would make the comparison take in a byte that is not part of the setting.
    fields.push_back({keyword, expected::ParamOffset(n), n == 33 ? 1u : 2u});
  }
  return fields;
}

// What the patchers write for a setting that no line sets, where they write
// anything at all.
std::string StartValue(const std::string& keyword) {
  // Each value is as long as its field, with '`' as the character for SSID 0. An empty result
  // means that the patchers leave the image's bytes as they are.
  if (keyword == "SSID") return "`";
  if (keyword == "ZIEL") return "ZIEL4 `";
  if (keyword == "DIGI") return "DIGI1 `";
  return "";
}

bool HasLineFor(const std::vector<std::string>& dump, const std::string& keyword) {
  for (const std::string& line : dump) {
    if (line.starts_with(keyword + "=")) return true;
  }
  return false;
}
bool LeftOut(const std::vector<std::string>& dump, const std::string& keyword) {
  for (const std::string& line : dump) {
    if (line.starts_with("; " + keyword + " left out")) return true;
  }
  return false;
}

// An image with settings that a patch control file may or may not express:
// bytes a line cannot hold, lower-case call signs, texts without their stored
// form, SSID bytes that are no SSID, values outside their limits.
class WildImages {
 public:
  // Keeps references only, so the generator and the release must outlive the object. The generator
  // is shared with its other users, and each draw here shifts the numbers they get.
  WildImages(std::mt19937& random, const expected::Release& release)
      : random_(random), release_(release) {}

  void Scramble(Bytes& image) {
    for (std::size_t i = 0; i < 6; ++i) image[expected::kMyid + i] = Byte();
    for (std::size_t i = 0; i < 6; ++i) image[expected::kAlia + i] = Byte();
    // Half of the time a valid character, 96 + 2 * 5 = 106 for SSID 5, and otherwise any byte,
    // which may be valid by chance.
    image[expected::kSsid] = Below(2) == 0 ? static_cast<std::uint8_t>(96 + 2 * Below(16))
                                           : static_cast<std::uint8_t>(random_());
    bool plain_password = Below(2) == 0;
    // The plain form runs from '!' (33) to 'z' (122) and has no blank or control character, so a
    // line can hold it.
    for (std::size_t i = 0; i < 80; ++i)
      image[expected::kPwrd + i] =
          plain_password ? static_cast<std::uint8_t>('!' + Below(90)) : Byte();
    Text(image, release_.ctxt, 22, std::string(" \0", 2));
    Text(image, release_.qtxt, 21, std::string("\0", 1));
    if (Below(3) != 0) {
      std::size_t n = static_cast<std::size_t>(Below(81));
      // A drawn backslash becomes a carriage return, which a CMDT line can express. Otherwise a
      // second draw stands as it comes and may itself be a backslash, which no line can.
      for (std::size_t i = 0; i < 80; ++i)
        image[release_.cmdt + i] = i < n ? (Byte() == '\\' ? '\r' : Byte()) : ' ';
      image[release_.cmdt + 80] = Below(8) == 0 ? 'x' : 0;
    }
    if (release_.routes) {
      for (std::size_t offset : {release_.ziel, release_.digi}) {
        std::size_t n = static_cast<std::size_t>(Below(7));
        for (std::size_t i = 0; i < 6; ++i) {
          std::uint8_t c = i < n ? Byte() : ' ';
          if (Below(2) == 0 && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
          image[offset + i] = c;
        }
        image[offset + 6] = Below(4) == 0 ? static_cast<std::uint8_t>(random_())
                                          : static_cast<std::uint8_t>(96 + 2 * Below(16));
      }
    }
    for (int n = 1; n <= 33; ++n) {
      const expected::Parameter& p = expected::kParameters[static_cast<std::size_t>(n - 1)];
      // Half of the values lie within the limits: for 1..15 the remainder is 0 to 14, plus 1. The
      // others come from the whole range of a word.
      unsigned value = Below(2) == 0 ? p.min + random_() % (p.max - p.min + 1u) : random_() % 65536;
      image[p.offset] = static_cast<std::uint8_t>(value);
      if (n != 33) image[p.offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  // Mostly ordinary characters, now and then one a line cannot hold or
  // would change.
  std::uint8_t Byte() {
    // The length is given because the list contains a zero byte, at which a plain literal would be
    // cut off.
    constexpr std::string_view kAwkward("\r\n\x1a\\- az\0\xff;$\t", 14);
    if (Below(6) == 0)
      return static_cast<std::uint8_t>(kAwkward[static_cast<std::size_t>(Below(14))]);
    return static_cast<std::uint8_t>("ABCXYZ0123456789"[Below(16)]);
  }
  // A text in its stored form, most of the time.
  void Text(Bytes& image, std::size_t offset, std::size_t width, const std::string& end) {
    if (Below(4) == 0) return;  // the generator's own text
    // At most 20 characters, so the end mark still fits: 20 + 2 is the width of CTXT and 20 + 1
    // that of QTXT.
    std::size_t n = static_cast<std::size_t>(Below(21));
    for (std::size_t i = 0; i < width; ++i) image[offset + i] = i < n ? Byte() : ' ';
    if (Below(6) != 0) {
      for (std::size_t i = 0; i < end.size(); ++i)
        image[offset + n + i] = static_cast<std::uint8_t>(end[i]);
    }
  }

  std::mt19937& random_;
  const expected::Release& release_;
};

using RoundTrip = DumpTest;

TEST_P(RoundTrip, TheDumpOfAnImageAppliedToItGivesItBack) {
  // Fixed seeds make each run draw the same images, so a failure can be repeated.
  std::mt19937 random(release().routes ? 331 : 113);
  WildImages wild(random, release());
  const std::vector<Field> fields = FieldsOf(release());
  int images = 0;
  for (int round = 0; round < 20; ++round) {
    // Images as a run of random patch control files leaves them, and images
    // with settings that no patch control file writes.
    Bytes start = WriteImage(static_cast<std::uint32_t>(500 + round));
    process_tests::PatchMaker maker(random, release());
    std::vector<std::string> arguments;
    Bytes ignored = start;
    for (int k = 1; k <= 5; ++k) {
      Write("p" + std::to_string(k) + ".txt", maker.Make(ignored));
      // Pairs of control file and output name, all handed to a single run of the patcher.
      arguments.insert(arguments.end(),
                       {"p" + std::to_string(k) + ".txt", "i" + std::to_string(k)});
    }
    ASSERT_EQ(Run(arguments).exit_code, 0);
    std::vector<Bytes> samples;
    for (int k = 1; k <= 5; ++k) samples.push_back(Read("i" + std::to_string(k) + ".bin"));
    for (int k = 0; k < 5; ++k) {
      samples.push_back(start);
      wild.Scramble(samples.back());
    }
    for (const Bytes& image : samples) {
      SCOPED_TRACE("round " + std::to_string(round) + ", image " + std::to_string(images));
      ++images;
      std::string dumped = DumpIntoPatchFile(image);
      std::vector<std::string> dump = DumpLines(dumped);
      // The patched image should equal the original except where a setting was left out and the
      // patchers write a start value: an SSID byte of 97 comes back as 96.
      Bytes want = image;
      for (const Field& field : fields) {
        // Exactly one of the two must hold; a setting with both a line and a comment fails, as
        // does one with neither.
        EXPECT_NE(HasLineFor(dump, field.keyword), LeftOut(dump, field.keyword)) << field.keyword;
        std::string start_value = StartValue(field.keyword);
        if (LeftOut(dump, field.keyword) && !start_value.empty()) {
          std::copy(start_value.begin(), start_value.end(),
                    want.begin() + static_cast<long>(field.offset));
        }
      }
      std::uint8_t ssid = image[expected::kSsid];
      // Works out from the byte alone whether SSID can be expressed, so a dump that wrongly leaves
      // out a valid one is caught.
      EXPECT_EQ(LeftOut(dump, "SSID"), !(ssid >= 96 && ssid <= 126 && ssid % 2 == 0));
      ASSERT_EQ(Differences(ApplyDumpTo(image), want), "") << dumped;
    }
  }
  RecordProperty("images", images);
}

TEST_P(RoundTrip, TheDumpOfOneImageCarriesItsSettingsOverToAnother) {
  std::mt19937 random(release().routes ? 717 : 171);
  WildImages wild(random, release());
  const std::vector<Field> fields = FieldsOf(release());
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bytes a = WriteImage(static_cast<std::uint32_t>(900 + round));
    Bytes b = WriteImage(static_cast<std::uint32_t>(1900 + round));
    // The different steps mix the cases: rounds 0, 6, 12 and so on scramble both images, and
    // others one or neither.
    if (round % 2 == 0) wild.Scramble(a);
    if (round % 3 == 0) wild.Scramble(b);
    std::string dumped = DumpIntoPatchFile(a);
    std::vector<std::string> dump = DumpLines(dumped);
    // Starts from the target image, so settings that were left out and have no start value are
    // expected to keep the target's bytes, as is everything outside the settings.
    Bytes want = b;
    for (const Field& field : fields) {
      auto at = static_cast<long>(field.offset);
      if (HasLineFor(dump, field.keyword)) {
        std::copy(a.begin() + at, a.begin() + at + static_cast<long>(field.width),
                  want.begin() + at);
      } else if (std::string start = StartValue(field.keyword); !start.empty()) {
        std::copy(start.begin(), start.end(), want.begin() + at);
      }
    }
    ASSERT_EQ(Differences(ApplyDumpTo(b), want), "") << dumped;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, RoundTrip, testing::ValuesIn(process_tests::kPrograms),
                         process_tests::ProgramName);

}  // namespace
}  // namespace dump_tests
