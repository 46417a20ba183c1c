// Running parmdump beside the patcher of each release, in a temporary
// directory, as a user would.
#pragma once

#include <string>
#include <vector>

#include "tests/process/process_fixture.h"

namespace dump_tests {

using process_tests::ProcessTest;
using testing_support::TextLines;

class DumpTest : public ProcessTest {
 protected:
  testing_support::ProcessResult Dump(const std::vector<std::string>& arguments) const {
    return testing_support::RunProcess(testing_support::ProgramDump(), arguments, dir());
  }
  void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    testing_support::WriteFile(dir() / name, bytes);
  }
  // Dumps the image with its password into D.TXT: the dump as written.
  std::string DumpIntoPatchFile(const std::vector<std::uint8_t>& image) const {
    WriteBytes("IMAGE", image);
    testing_support::ProcessResult dumped = Dump({"--password", "IMAGE"});
    EXPECT_EQ(dumped.exit_code, 0) << dumped.err;
    Write("D.TXT", dumped.out);
    return dumped.out;
  }
  // The offsets at which two images differ, for a failure message.
  static std::string Differences(const std::vector<std::uint8_t>& got,
                                 const std::vector<std::uint8_t>& want) {
    std::string differences = got.size() == want.size() ? "" : "the sizes differ ";
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
      if (got[i] != want[i]) differences += std::to_string(i) + " ";
    }
    return differences;
  }
  // The patcher's output when it applies D.TXT to this image.
  std::vector<std::uint8_t> ApplyDumpTo(const std::vector<std::uint8_t>& image) const {
    WriteBytes(std::string(release().image_name), image);
    testing_support::ProcessResult patched = Run({"D.TXT", "OUT"});
    EXPECT_EQ(patched.exit_code, 0) << "applying a dump never fails\n" << patched.err;
    return Read("OUT.bin");
  }
  // The lines of a dump, without their CR LF line ends.
  static std::vector<std::string> DumpLines(const std::string& dump) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = dump.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(dump.substr(start, end - start));
    }
    EXPECT_EQ(start, dump.size()) << "every line ends in CR LF";
    return lines;
  }
};

}  // namespace dump_tests
