// Every byte value from 0 to 255 in every column of a few keyword lines, each
// a whole run of the program in automatic mode. Each run either stores values
// that keep every limit or ends with the error block of one error code from
// 4 to 7; none does anything else. The separator column is never examined.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "examples/image_generator.h"
#include "image/settings.h"
#include "tests/support/in_process.h"
#include "tests/support/temp_dir.h"
#include "verification/this_profile.h"
#include "tests/support/work_directory.h"

namespace {

using testing_support::WriteFile;

const char* BlockLine(int exit_code) {
  switch (exit_code) {
    case 52:
      return "Error detected number after 'PA'is wrong in the following line:";
    case 53:
      return "Error detected something wrong with the value after '=' in the following line:";
    case 54:
      return "Error detected value out of range in the following line:";
    case 55:
      return "Error detected in Patch-File in the following line:";
  }
  return "(no error block for this exit code)";
}

bool TablesKeepTheirLimits(const image::Settings& settings) {
  for (int n = 1; n <= image::kParamCount; ++n) {
    const image::ParamLayout& entry = image::Layout(n);
    if (settings.value(n) < entry.min || settings.value(n) > entry.max) return false;
  }
  if (settings.texts.ssid > 15) return false;
  for (const auto* call : {&settings.texts.ziel, &settings.texts.digi}) {
    auto ssid = static_cast<unsigned char>((*call)[6]);
    if (call->size() != 7 || ssid < 96 || ssid > 126 || ssid % 2 != 0) return false;
    for (std::size_t i = 0; i < 6; ++i) {
      if ((*call)[i] >= 'a' && (*call)[i] <= 'z') return false;
    }
  }
  return true;
}

// What the line stores, for comparing one run with another.
std::string Stored(const image::Settings& settings) {
  return std::string(settings.texts.ziel.view()) + "/" + std::to_string(settings.value(9)) + "/" +
         std::to_string(settings.texts.ssid);
}

TEST(ByteSweep, EveryByteInEveryColumnOfAKeywordLine) {
  testing_support::WorkDirectory dir;
  dir.WriteImage(31);
  // The image goes nowhere: the saves of thousands of runs cost no sync.
  std::filesystem::create_symlink("/dev/null", dir / "OUT.bin");

  unsigned runs = 0;
  for (std::string base : {"ZIEL=QX2D-3 c", "PA09=600 c", "SSID=15 c"}) {
    WriteFile(dir / "P.TXT", base + "\r\n");
    testing_support::InProcessResult clean = testing_support::RunInProcess({"P.TXT", "OUT"});
    ASSERT_EQ(clean.exit_code, 0) << base;
    std::string stored_by_base = Stored(clean.settings);
    for (std::size_t column = 0; column < base.size(); ++column) {
      for (int byte = 0; byte <= 255; ++byte) {
        std::string line = base;
        line[column] = static_cast<char>(byte);
        SCOPED_TRACE(base + ", column " + std::to_string(column + 1) + ", byte " +
                     std::to_string(byte));
        WriteFile(dir / "P.TXT", line + "\r\n");
        testing_support::InProcessResult result =
            testing_support::RunInProcess({"P.TXT", "OUT"}, {}, true);
        ++runs;
        ASSERT_TRUE(result.runtime_error_line.empty());
        if (result.exit_code == 0) {
          ASSERT_TRUE(TablesKeepTheirLimits(result.settings));
          bool separator = column == 4 && byte != ' ' && byte != '\r' && byte != '\n' && byte != 26;
          if (separator) {
            ASSERT_EQ(Stored(result.settings), stored_by_base) << "column 5 is never examined";
          }
          continue;
        }
        ASSERT_GE(result.exit_code, 52);
        ASSERT_LE(result.exit_code, 55);
        ASSERT_NE(result.plain_text.find(std::string("\n") + BlockLine(result.exit_code) + "\n"),
                  std::string::npos)
            << result.plain_text;
      }
    }
  }
  RecordProperty("runs", static_cast<int>(runs));
}

}  // namespace
