// Images as an EPROM programmer takes them, through the parmpatch command run
// as a process: Intel HEX and S-records held to Debian's srec_cat in both
// directions, files that cover part of the EPROM, broken records, 27C512
// files of two banks, the checksums a programmer shows, the image map and
// several images in one table.
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/command/command_fixture.h"

namespace process_tests {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ProcessResult;

// Fills the text from its last digit backwards, taking the low four bits and shifting value right
// each time. The width is fixed: Hex(0x10F, 4) gives "010F", and bits above the digits asked for
// are dropped, so a caller must ask for enough digits.
std::string Hex(unsigned value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
  }
  return text;
}

// One Intel HEX record with its checksum (or the checksum given).
std::string IntelRecord(unsigned type, unsigned address, const Bytes& data, int checksum = -1) {
  // The sum takes in every byte of the record before the checksum: length, both address bytes,
  // type and data.
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::string line =
      ":" + Hex(static_cast<unsigned>(data.size()), 2) + Hex(address, 4) + Hex(type, 2);
  for (std::uint8_t byte : data) {
    line += Hex(byte, 2);
    sum += byte;
  }
  // The checksum is the two's complement of the sum's low byte. One data byte 41 at address 0 sums
  // to 01 + 41 = 42, so the checksum is BE and the record :0100000041BE. The outer mask turns 100
  // into 00 when the sum's low byte is zero. Zero is a checksum that can be given, so only a
  // negative one means to compute it.
  return line +
         Hex(checksum >= 0 ? static_cast<unsigned>(checksum) : (0x100 - (sum & 0xFF)) & 0xFF, 2);
}

// One S-record of the type with an address of address_bytes bytes.
std::string SRecord(char type, unsigned address, int address_bytes, const Bytes& data,
                    int checksum = -1) {
  // The count covers what follows it: address, data and the one checksum byte. It goes into the
  // sum as well, while the S and the type do not.
  unsigned count = static_cast<unsigned>(address_bytes) + static_cast<unsigned>(data.size()) + 1;
  unsigned sum = count;
  std::string line = std::string("S") + type + Hex(count, 2);
  for (int i = address_bytes - 1; i >= 0; --i) {
    // Address bytes go out highest first. A record without data uses the same field for its
    // number, as the S5 count record does.
    unsigned byte = (address >> (8 * i)) & 0xFF;
    line += Hex(byte, 2);
    sum += byte;
  }
  for (std::uint8_t byte : data) {
    line += Hex(byte, 2);
    sum += byte;
  }
  // Here it is the ones' complement, unlike Intel HEX: one data byte 41 at address 0 with two
  // address bytes sums to 04 + 41 = 45, so the checksum is BA.
  return line + Hex(checksum >= 0 ? static_cast<unsigned>(checksum) : 0xFF - (sum & 0xFF), 2);
}

// Adds to the command fixture what the record tests share: shell commands that must succeed, a
// control file that changes nothing, and checksums from an independent source. The tests take the
// program and its release from the suite's parameter, so expectations must come from release() and
// image_name() and not be fixed to one release.
class Records : public CommandTest {
 protected:
  // A shell command line that must succeed: its output.
  std::string Sh(const std::string& command) const {
    testing_support::CommandResult result = Shell(command);
    // A command killed by a signal has no exit status, so WIFEXITED is asked first. The check is
    // an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
    // the output comes back even after a failure.
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << command << "\n"
                                                                             << result.out;
    return result.out;
  }
  // A patch control file that sets PA18 to what the image holds: applied,
  // it gives the image back byte for byte.
  void WriteNoChange(const Bytes& image) const {
    // The byte is written as a decimal number, the form the control file takes. It must come from
    // the same image the file is later applied to, or the output would differ at that byte.
    Write("same.txt", "PA18=" + std::to_string(image[expected::ParamOffset(18)]) + "\r\n");
  }
  // The byte sum and CRC-32 of a file's bytes from offset, as Python's zlib
  // has them: "SSSS CCCCCCCC".
  std::string Sums(const std::string& name, std::size_t from, std::size_t size) const {
    // The slice is half open, from up to from + size. The sum is cut to 16 bits, and the empty end
    // keeps a newline out, so callers can take characters 0 to 3 as the sum and everything from 5
    // on as the CRC-32.
    return Sh("python3 -c 'import zlib; d=open(\"" + name + "\",\"rb\").read()[" +
              std::to_string(from) + ":" + std::to_string(from + size) +
              "]; print(\"%04X %08X\" % (sum(d) & 0xFFFF, zlib.crc32(d)), end=\"\")'");
  }
};

// What apply writes in each format, srec_cat reads to the bytes apply writes
// as raw binary; for one image and for one bank of a 27C512 file.
TEST_P(Records, WhatWeWriteSrecCatReadsToTheSameBytes) {
  WriteImage(11);
  WriteBytes("other.bin", OtherImage(12));
  // The other release goes first, so the image under test is bank 1, at 8000-FFFF. A command that
  // took bank 0 by mistake would meet different bytes.
  Sh("cat other.bin " + image_name() + " > two.bin");
  Write("p.txt", "PA18=7\r\nMYID=QX7ABC\r\nCTXT=Hello\r\n");
  // These two raw outputs are the reference for every case below, so both must succeed before
  // anything is compared.
  ASSERT_EQ(P({"apply", "-o", "raw.bin", image_name(), "p.txt"}).exit_code, 0);
  ASSERT_EQ(P({"apply", "--bank", "1", "-o", "rawtwo.bin", "two.bin", "p.txt"}).exit_code, 0);
  Bytes raw = Read("raw.bin");
  Bytes two = Read("two.bin");
  Bytes raw_two = Read("rawtwo.bin");
  // The size is asserted first because the comparisons below step 32768 bytes into raw_two.
  ASSERT_EQ(raw_two.size(), 65536u);
  // Only bank 1 changed, to what the image alone gives.
  EXPECT_TRUE(std::equal(two.begin(), two.begin() + 32768, raw_two.begin()));
  // Bank 1 of the patched two-bank file must equal the patched single image, byte for byte.
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), raw_two.begin() + 32768));

  struct Case {
    std::string output;  // "-": standard output, with --format
    std::string format;
    std::string srec_cat_format;
    bool two_banks;
  };
  // An empty format leaves the choice to the file name's ending, in either letter case. The a.bin
  // case shows that --format wins over the ending.
  const std::vector<Case> cases = {
      {"a.hex", "", "-intel", false},     {"a.ihx", "", "-intel", false},
      {"A.HEX", "", "-intel", false},     {"a.s19", "", "-motorola", false},
      {"a.srec", "", "-motorola", false}, {"a.mot", "", "-motorola", false},
      {"-", "ihex", "-intel", false},     {"-", "srec", "-motorola", false},
      {"a.bin", "ihex", "-intel", false}, {"t.hex", "", "-intel", true},
      {"t.s19", "", "-motorola", true},   {"-", "srec", "-motorola", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " " + c.format + (c.two_banks ? " two banks" : ""));
    // Standard output is redirected to a file, so the checks below can treat it like a named
    // output.
    std::string file = c.output == "-" ? "stdout.rec" : c.output;
    std::string command = "$P apply -o " + c.output;
    if (!c.format.empty()) command += " --format " + c.format;
    command += c.two_banks ? " --bank 1 two.bin p.txt" : " " + image_name() + " p.txt";
    if (c.output == "-") command += " > " + file;
    Sh(command);
    // srec_cat is the independent reader: if we wrote a wrong address or checksum, our own reader
    // could share the mistake, but back.bin would not match.
    Sh("srec_cat " + file + " " + c.srec_cat_format + " -o back.bin -binary");
    EXPECT_EQ(Read("back.bin"), c.two_banks ? raw_two : raw);

    // Text with the platform's line ends, records of 32 bytes, 16-bit
    // addresses, and for S-records the header naming the file and the count.
    Bytes bytes = Read(file);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines = TextLines(text);
    // 32768 / 32 gives 1024 data records for one image, 65536 / 32 gives 2048 for two banks.
    std::size_t data_records = (c.two_banks ? 65536u : 32768u) / 32;
    ASSERT_FALSE(lines.empty());
    if (c.srec_cat_format == "-intel") {
      // One more line for the end record. An assert, since the loop indexes lines up to this
      // count.
      ASSERT_EQ(lines.size(), data_records + 1);
      for (std::size_t i = 0; i < data_records; ++i) {
        EXPECT_EQ(lines[i].substr(0, 3), ":20") << lines[i];
        // The type stands after the colon, two length digits and four address digits. Type 00 in
        // each data record means that no base address record is written even for 65536 bytes, as
        // four digits reach FFFF.
        EXPECT_EQ(lines[i].substr(7, 2), "00") << lines[i];
      }
      EXPECT_EQ(lines.back(), ":00000001FF");
    } else {
      // Three lines beside the data: the S0 header first, then the S5 count and the S9 end after
      // the data.
      ASSERT_EQ(lines.size(), data_records + 3);
      // With standard output there is no output name to put in the header, so the input image's
      // name is expected there.
      std::string name = c.output == "-" ? "two.bin" : c.output;
      if (c.output == "-" && !c.two_banks) name = image_name();
      std::string header;
      for (char ch : name) header += Hex(static_cast<unsigned char>(ch), 2);
      // The name starts at character 8, after S0, two count digits and four address digits.
      EXPECT_EQ(lines[0].substr(8, header.size()), header) << lines[0];
      for (std::size_t i = 1; i <= data_records; ++i) {
        // 23 hex is 35: two address bytes, 32 data bytes and the checksum.
        EXPECT_EQ(lines[i].substr(0, 4), "S123") << lines[i];
      }
      // The number of data records stands in the address field: 1024 is 0400, which makes the line
      // S5030400F8.
      EXPECT_EQ(lines[data_records + 1], SRecord('5', static_cast<unsigned>(data_records), 2, {}));
      EXPECT_EQ(lines.back(), "S9030000FC");
    }
  }
}

// What srec_cat writes, also of part of the EPROM, at an offset and with
// longer addresses, we read to the same bytes: those no record gives are FF,
// and show counts them.
TEST_P(Records, WhatSrecCatWritesWeReadToTheSameBytes) {
  Bytes image = WriteImage(21);
  // Applying this file leaves the bytes alone, so out.bin shows exactly what was read. That works
  // because each case below gives the byte of PA18 in the bank it patches.
  WriteNoChange(image);
  WriteBytes("other.bin", OtherImage(22));
  Sh("cat other.bin " + image_name() + " > two.bin");
  Bytes two = Read("two.bin");

  struct Case {
    std::string srec_cat;  // its input and options
    std::string file;
    int bank;  // -1: none
    // The bytes we read: image bytes in the ranges given, FF elsewhere.
    std::vector<std::pair<std::size_t, std::size_t>> given;
    std::size_t size;
  };
  const std::string one = image_name() + " -binary";
  // The cropped cases still need the signon, or no release would be found: at 21000 (5208 hex) it
  // lies below 6000 and within 2000-7000. An image moved by 8000 hex makes a file of two banks
  // whose bank 0 no record gives.
  const std::vector<Case> cases = {
      {one + " -o x.hex -intel", "x.hex", -1, {{0, 32768}}, 32768},
      {one + " -o x.s19 -motorola", "x.s19", -1, {{0, 32768}}, 32768},
      {one + " -o x.s28 -motorola -address-length=3", "x.s28", -1, {{0, 32768}}, 32768},
      {one + " -o x.s37 -motorola -address-length=4", "x.s37", -1, {{0, 32768}}, 32768},
      {one + " -crop 0 0x6000 -o x.hex -intel", "x.hex", -1, {{0, 0x6000}}, 32768},
      {one + " -crop 0 0x200 0x2000 0x7000 -o x.srec -motorola",
       "x.srec",
       -1,
       {{0, 0x200}, {0x2000, 0x7000}},
       32768},
      {one + " -offset 0x8000 -o x.hex -intel", "x.hex", 1, {{0x8000, 0x10000}}, 65536},
      {one + " -crop 0 0x6000 -offset 0x8000 -o x.s19 -motorola",
       "x.s19",
       1,
       {{0x8000, 0xE000}},
       65536},
      {"two.bin -binary -o x.hex -intel", "x.hex", 1, {{0, 65536}}, 65536},
      {"two.bin -binary -o x.s37 -motorola -address-length=4", "x.s37", 1, {{0, 65536}}, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.srec_cat);
    // The old out.bin goes first, so a failed apply cannot leave the previous case's output to be
    // compared.
    Sh("rm -f out.bin && srec_cat " + c.srec_cat);
    Bytes want(c.size, 0xFF);
    // Ranges from 0 in a 65536-byte case come from two.bin; the moved cases come from the single
    // image, whose byte 0 is expected at 8000 hex. That is why the index below loses 0x8000 just
    // for them.
    const Bytes& source = c.size == 65536 && c.given.front().first == 0 ? two : image;
    for (auto [from, to] : c.given) {
      for (std::size_t i = from; i < to; ++i) {
        want[i] = source[c.size == 65536 && source.size() == 32768 ? i - 0x8000 : i];
      }
    }
    std::vector<std::string> apply{"apply", "-o", "out.bin"};
    if (c.bank >= 0) apply.insert(apply.end(), {"--bank", std::to_string(c.bank)});
    apply.insert(apply.end(), {c.file, "same.txt"});
    ProcessResult applied = P(apply);
    ASSERT_EQ(applied.exit_code, 0) << applied.err;
    // The output is always the full size, with FF wherever no range was given.
    EXPECT_EQ(Read("out.bin"), want);

    std::vector<std::string> show{"show", "--json"};
    if (c.bank >= 0) show.insert(show.end(), {"--bank", std::to_string(c.bank)});
    show.push_back(c.file);
    ProcessResult shown = P(show);
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    nlohmann::json object = nlohmann::json::parse(shown.out);
    EXPECT_EQ(object["release"], release_name());
    // Only the bank shown is counted. The image cropped to 6000 hex and moved to bank 1 lacks
    // E000-FFFF, so 8192 is expected and the empty bank 0 adds nothing. The crop with two ranges
    // lacks 0200-1FFF and 7000-7FFF: 7680 + 4096 = 11776.
    std::size_t bank_start = c.bank == 1 ? 32768 : 0;
    std::size_t not_given = 0;
    for (std::size_t i = bank_start; i < bank_start + 32768; ++i) {
      bool in = false;
      for (auto [from, to] : c.given) in = in || (i >= from && i < to);
      if (!in) ++not_given;
    }
    EXPECT_EQ(object["bytes_not_given"], not_given);
    // The text says it too, when there are such bytes.
    std::vector<std::string> text_show(show.begin(), show.end());
    // Takes out --json, which stands right after the command's name; the bank and the file stay.
    text_show.erase(text_show.begin() + 1);
    std::string text = P(text_show).out;
    // Both sides are bools, so this also fails if the line appears with a count of 0.
    EXPECT_EQ(text.find("Bytes no record gives: " + std::to_string(not_given) + ", read as FF") !=
                  std::string::npos,
              not_given > 0)
        << text;
    // check --image too.
    Write("ok.txt", "PA18=7\r\n");
    std::vector<std::string> check{"check", "--image", c.file};
    if (c.bank >= 0) check.insert(check.end(), {"--bank", std::to_string(c.bank)});
    check.push_back("ok.txt");
    ProcessResult checked = P(check);
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    // Missing bytes are a warning on standard error; the exit code stays 0.
    EXPECT_EQ(checked.err, not_given == 0
                               ? ""
                               : "parmpatch: " + c.file + ": " + std::to_string(not_given) +
                                     " bytes no record gives, read as FF (the erased EPROM)\n");
  }
}

// Each broken record is refused with its file, line and reason, exit 65,
// before anything is written.
TEST_P(Records, ABrokenRecordIsRefusedWithItsLineBeforeAnythingIsWritten) {
  WriteImage(31);
  Write("p.txt", "PA18=7\r\n");
  const Bytes a{0x41};
  const Bytes sixteen(16, 0x55);
  const std::string data = IntelRecord(0, 0x100, sixteen);
  const std::string end = ":00000001FF";
  const std::string s1 = SRecord('1', 0x100, 2, sixteen);
  struct Case {
    std::string name;
    std::string content;
    std::string line_and_reason;
  };
  // Some cases break two rules and so fix which is reported. Changing the length in length.hex
  // also spoils the checksum, yet the length is named; noend.hex keeps a colon and 19 digits, so
  // the odd count is named before the missing end record. In past.s37 the address plus 16 is
  // 100000000 hex, which would wrap to 0 in 32 bits and seem to fit.
  const std::vector<Case> cases = {
      {"sum.hex", data + "\n" + IntelRecord(0, 0, a, 0xBF) + "\n" + end + "\n",
       "2: checksum BF, the record's bytes give BE"},
      {"char.hex", ":01000000G1BE\r\n" + end + "\r\n", "1: a character that is no hex digit"},
      {"odd.hex", ":01000000410\n" + end + "\n", "1: an odd number of hex digits"},
      {"length.hex", IntelRecord(0, 0, a).replace(1, 2, "02") + "\n" + end + "\n",
       "1: the length 02 disagrees with the record's 1 data bytes"},
      {"past.hex", data + "\n" + IntelRecord(0, 0xFFF8, sixteen) + "\n" + end + "\n",
       "2: address FFF8 and 16 bytes lie past the EPROM (0000-FFFF)"},
      {"type.hex", IntelRecord(3, 0, {0, 0, 0, 0}) + "\n" + end + "\n",
       "1: record type 03 is not read (only 00, 01, 02 and 04)"},
      {"base.hex", IntelRecord(4, 0, {0x00, 0x01}) + "\n" + data + "\n" + end + "\n",
       "1: a base address other than zero (0001): the EPROM is 0000-FFFF"},
      {"segment.hex", IntelRecord(2, 0, {0x10, 0x00}) + "\n" + end + "\n",
       "1: a base address other than zero (1000): the EPROM is 0000-FFFF"},
      {"twice.hex", data + "\n" + IntelRecord(0, 0x10F, a) + "\n" + end + "\n",
       "2: address 010F is given twice"},
      {"noend.hex", data + "\n" + data.substr(0, 20), "2: an odd number of hex digits"},
      {"cut.hex", data + "\n", "1: the file ends without its end record (type 01)"},
      {"after.hex", end + "\n" + data + "\n", "2: a record after the end record"},
      {"text.hex", data + "\nhello\n" + end + "\n",
       "2: not a record: an Intel HEX record starts with ':'"},
      {"sum.s19", "S0030000FC\n" + s1 + "\n" + SRecord('1', 0, 2, a, 0x00) + "\n",
       "3: checksum 00, the record's bytes give BA"},
      {"count.s19", SRecord('1', 0, 2, a).replace(2, 2, "05") + "\n",
       "1: the byte count 05 disagrees with the record's 4 bytes after it"},
      {"type.s19", s1 + "\n" + SRecord('4', 0, 2, {}) + "\n",
       "2: record type S4 is not read (only S0-S3, S5, S7-S9)"},
      {"s5.s19", s1 + "\n" + SRecord('5', 2, 2, {}) + "\n",
       "2: the count 2 disagrees with the 1 data records before it"},
      {"past.s28", SRecord('2', 0x10000, 3, a) + "\n",
       "1: address 00010000 and 1 bytes lie past the EPROM (0000-FFFF)"},
      {"past.s37", s1 + "\r\n" + SRecord('3', 0xFFFFFFF0u, 4, sixteen) + "\r\n",
       "2: address FFFFFFF0 and 16 bytes lie past the EPROM (0000-FFFF)"},
      {"text.s19", s1 + "\nS\n", "2: not a record: an S-record starts with S and its type, 0 to 9"},
      {"after.s19", s1 + "\nS9030000FC\n" + s1 + "\n", "3: a record after the end record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.content);
    ProcessResult applied = P({"apply", "-o", "out.bin", c.name, "p.txt"});
    EXPECT_EQ(applied.exit_code, 65);
    // The whole of standard error is compared, so a second message or a wrong line number fails
    // too.
    EXPECT_EQ(applied.err, "parmpatch: " + c.name + ":" + c.line_and_reason + "\n");
    EXPECT_FALSE(fs::exists(dir() / "out.bin"));
  }
  // Every command that reads an image says the same.
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"show", "sum.hex"},
                                             {"dump", "sum.hex"},
                                             {"map", "sum.hex"},
                                             {"diff", image_name(), "sum.hex"}}) {
    SCOPED_TRACE(command[0]);
    // sum.hex is still there from the loop above. In diff it is the second file, so a good first
    // image does not hide the error.
    ProcessResult result = P(command);
    EXPECT_EQ(result.exit_code, 65);
    EXPECT_EQ(result.err, "parmpatch: sum.hex:2: checksum BF, the record's bytes give BE\n");
  }
}

// A record file is never read as a patch control file.
TEST_P(Records, ARecordFileIsNoPatchControlFile) {
  WriteImage(41);
  Write("p.txt", "PA18=7\r\n");
  // The program writes both files itself, so they are well formed and are refused for what they
  // are, not for a broken record.
  ASSERT_EQ(P({"apply", "-o", "img.hex", image_name(), "p.txt"}).exit_code, 0);
  ASSERT_EQ(P({"apply", "-o", "img.s19", image_name(), "p.txt"}).exit_code, 0);
  for (std::string name : {"img.hex", "img.s19"}) {
    SCOPED_TRACE(name);
    std::string said = "parmpatch: " + name +
                       ": an Intel HEX or S-record file (an image), not a patch control file\n";
    ProcessResult applied = P({"apply", "-o", "out.bin", image_name(), name});
    EXPECT_EQ(applied.exit_code, 65);
    EXPECT_EQ(applied.err, said);
    EXPECT_FALSE(fs::exists(dir() / "out.bin"));
    // check writes it as its finding.
    ProcessResult checked = P({"check", name});
    EXPECT_EQ(checked.exit_code, 65);
    // The finding goes to standard output and without the program's name, so the text up to the
    // first space is cut off.
    EXPECT_EQ(checked.out, said.substr(said.find(' ') + 1));
  }
}

// A 27C512 file: each command takes the bank asked for; apply refuses to
// guess; show shows each bank with its release and the checksums of each and
// of the file.
TEST_P(Records, TwoBankFiles) {
  Bytes image = WriteImage(51);
  WriteBytes("other.bin", OtherImage(52));
  // The same bytes in both forms, so every expectation in the loop holds for either name.
  Sh("cat other.bin " + image_name() + " > two.bin && srec_cat two.bin -binary -o two.hex -intel");
  Write("p.txt", "PA18=7\r\n");

  for (std::string name : {"two.bin", "two.hex"}) {
    SCOPED_TRACE(name);
    // The apply to bank 0 below leaves out.bin behind, which would fail the check for no output on
    // the second pass.
    fs::remove(dir() / "out.bin");
    ProcessResult refused = P({"apply", "-o", "out.bin", name, "p.txt"});
    // 64 is for a command that must be given differently, here with a bank; 65 is for data that
    // cannot be used.
    EXPECT_EQ(refused.exit_code, 64);
    EXPECT_EQ(refused.err, "parmpatch: " + name +
                               ": holds two images (a 27C512 of 65536 bytes): choose one with "
                               "--bank 0 (0000-7FFF) or --bank 1 (8000-FFFF)\n");
    EXPECT_FALSE(fs::exists(dir() / "out.bin"));
    // Bank 0 holds the other release.
    ProcessResult other = P({"apply", "--bank", "0", "-o", "out.bin", name, "p.txt"});
    EXPECT_EQ(other.exit_code, 0) << other.err;

    // dump and diff of a bank are those of its image alone.
    ProcessResult dumped = P({"dump", "--bank", "1", name});
    ProcessResult alone = P({"dump", image_name()});
    ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
    EXPECT_EQ(TextLines(dumped.out).size(), TextLines(alone.out).size());
    // The first lines are left out of the comparison, since the two dumps are of different files;
    // everything after them must be equal.
    EXPECT_EQ(dumped.out.substr(dumped.out.find('\n')), alone.out.substr(alone.out.find('\n')));
    EXPECT_EQ(P({"diff", "--bank", "1", name, name}).exit_code, 0);
    // --bank 0 also works when the second file holds just one image.
    EXPECT_EQ(P({"diff", "--bank", "0", name, "other.bin"}).exit_code, 0);
    EXPECT_EQ(P({"dump", name}).exit_code, 64);

    ProcessResult shown = P({"show", name});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    std::vector<std::string> lines = TextLines(shown.out);
    EXPECT_EQ(lines.front(), "Bank 0 (0000-7FFF): release " + other_release_name());
    // Taken from two.bin for both names: the checksums of two.hex must be those of the bytes it
    // stands for, not of its text.
    std::string sums0 = Sums("two.bin", 0, 32768);
    std::string sums1 = Sums("two.bin", 32768, 32768);
    std::string whole = Sums("two.bin", 0, 65536);
    auto line = [](const std::string& what, const std::string& sums) {
      return "Checksums of " + what + ": byte sum " + sums.substr(0, 4) + ", CRC-32 " +
             sums.substr(5);
    };
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "Bank 1 (8000-FFFF): release " + release_name()),
        lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), line("bank 0", sums0)), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), line("bank 1", sums1)), lines.end());
    EXPECT_EQ(lines.back(), line("the file", whole));

    nlohmann::json object = nlohmann::json::parse(P({"show", "--json", name}).out);
    EXPECT_EQ(object["file"], name);
    ASSERT_EQ(object["banks"].size(), 2u);
    EXPECT_EQ(object["banks"][0]["release"], other_release_name());
    EXPECT_EQ(object["banks"][1]["release"], release_name());
    EXPECT_EQ(object["banks"][1]["PA18"], image[expected::ParamOffset(18)]);
    EXPECT_EQ(object["banks"][0]["crc32"], sums0.substr(5));
    // Without --bank the outer checksums are those of the whole file, and each bank carries its
    // own.
    EXPECT_EQ(object["byte_sum"], whole.substr(0, 4));
    EXPECT_EQ(object["crc32"], whole.substr(5));

    // With --bank: the bank's checksums, and the file's.
    std::vector<std::string> one_bank = TextLines(P({"show", "--bank", "0", name}).out);
    EXPECT_NE(std::find(one_bank.begin(), one_bank.end(), line("bank 0", sums0)), one_bank.end());
    EXPECT_EQ(one_bank.back(), line("the file", whole));
    nlohmann::json bank1 = nlohmann::json::parse(P({"show", "--json", "--bank", "1", name}).out);
    // With --bank the plain names mean the bank, and the file's checksums move to names that start
    // with file_. A reader of the JSON has to know which form it asked for.
    EXPECT_EQ(bank1["crc32"], sums1.substr(5));
    EXPECT_EQ(bank1["file_crc32"], whole.substr(5));
    EXPECT_EQ(bank1["file_byte_sum"], whole.substr(0, 4));
  }
  // A file of one image has no bank 1.
  ProcessResult none = P({"show", "--bank", "1", image_name()});
  EXPECT_EQ(none.exit_code, 64);
  EXPECT_EQ(none.err,
            "parmpatch: " + image_name() + ": holds one image of 32768 bytes, no bank 1\n");
  // An erased bank holds no release: show says so; apply refuses it.
  Sh("srec_cat " + image_name() + " -binary -offset 0x8000 -o high.hex -intel");
  ProcessResult erased = P({"show", "high.hex"});
  ASSERT_EQ(erased.exit_code, 0) << erased.err;
  EXPECT_EQ(TextLines(erased.out).front(),
            "Bank 0 (0000-7FFF): no signon of a known release (1.22i, 1.22e) between offsets "
            "19001 and 25000");
  EXPECT_NE(erased.out.find("Bytes no record gives: 32768, read as FF"), std::string::npos);
  // The bank was chosen properly, so this is 65, not the 64 of a missing choice.
  EXPECT_EQ(P({"apply", "--bank", "0", "-o", "out.hex", "high.hex", "p.txt"}).exit_code, 65);
}

// Several images in one table, the differing rows marked; as JSON an array.
TEST_P(Records, SeveralImagesAtAGlance) {
  Bytes image = WriteImage(61);
  Write("p.txt", "PA18=9\r\nCMDT=A\\B\r\n");
  // PA18 is the setting meant to differ, so the image's own value must not be 9, or its row would
  // carry no mark.
  ASSERT_EQ(P({"apply", "-o", "hill.hex", image_name(), "p.txt"}).exit_code, 0);
  ProcessResult shown = P({"show", image_name(), "hill.hex"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  std::vector<std::string> lines = TextLines(shown.out);
  ASSERT_FALSE(lines.empty());
  // The place of each file name in the header line gives the column where its values start; the
  // checks below cut the rows there.
  std::size_t second = lines[0].find("hill.hex");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(lines[0].find(image_name()), lines[0].find_first_not_of(' '));
  // Finds a row by its label after the two characters of the mark. The space after the label keeps
  // a longer label from matching. No match gives an empty string, on which a substr at a column
  // throws and ends the test.
  auto row = [&](const std::string& label) {
    for (const std::string& line : lines) {
      if (line.substr(2).starts_with(label + " ")) return line;
    }
    return std::string();
  };
  std::string frack = row("PA18 Frack");
  EXPECT_EQ(frack.substr(0, 2), "* ");
  EXPECT_EQ(frack.substr(second, 1), "9") << frack;
  // 147 is the offset of PA18. The length of the decimal text is taken from the value, as it may
  // have one to three digits.
  EXPECT_EQ(frack.substr(lines[0].find(image_name()), std::to_string(image[147]).size()),
            std::to_string(image[147]));
  EXPECT_EQ(row("MYID").substr(0, 2), "  ");
  // Runs to the end of the line, so the backslash must come through unchanged and nothing may
  // follow the last column.
  EXPECT_EQ(row("CMDT").substr(second), "A\\B");
  EXPECT_EQ(row("release").substr(0, 2), "  ");
  EXPECT_EQ(row("CRC-32").substr(0, 2), "* ");
  // A release without routes has no ZIEL, and the table shows a dash in its place.
  EXPECT_EQ(row("ZIEL").substr(lines[0].find(image_name()), 1), release().routes ? "Q" : "-");

  nlohmann::json all = nlohmann::json::parse(P({"show", "--json", image_name(), "hill.hex"}).out);
  ASSERT_TRUE(all.is_array());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["file"], image_name());
  EXPECT_EQ(all[1]["file"], "hill.hex");
  EXPECT_EQ(all[1]["PA18"], 9);
  EXPECT_EQ(all[0]["PA18"], image[147]);
  // The password is left out of the JSON.
  EXPECT_FALSE(all[0].contains("PWRD"));
}

// The map: every setting at the offset the firmware has it, with the bytes
// the image holds there.
TEST_P(Records, TheMapTellsWhereEachSettingLies) {
  Bytes image = WriteImage(71);
  ProcessResult mapped = P({"map", image_name()});
  ASSERT_EQ(mapped.exit_code, 0) << mapped.err;
  std::vector<std::string> lines = TextLines(mapped.out);
  EXPECT_EQ(lines[0], "Release " + release_name());
  struct Want {
    std::string setting;
    std::size_t offset;
    std::size_t width;
  };
  // Widths are in bytes. The offsets of the texts and routes differ between releases and so come
  // from release(); the others are the same for all.
  std::vector<Want> wants = {{"MYID", expected::kMyid, 6}, {"SSID", expected::kSsid, 1},
                             {"ALIA", expected::kAlia, 6}, {"PWRD", expected::kPwrd, 80},
                             {"CTXT", release().ctxt, 22}, {"QTXT", release().qtxt, 21},
                             {"CMDT", release().cmdt, 81}};
  if (release().routes) {
    wants.push_back({"ZIEL", release().ziel, 7});
    wants.push_back({"DIGI", release().digi, 7});
  }
  for (int n = 1; n <= 33; ++n) {
    // Two digits always, PA01 to PA33, while the table of names counts from 0. PA33 takes one
    // byte, the others two.
    std::string number = (n < 10 ? "PA0" : "PA") + std::to_string(n);
    wants.push_back({number + " " + std::string(expected::kParameters[n - 1].name),
                     expected::ParamOffset(n), n == 33 ? 1u : 2u});
  }
  // A header, the settings in the order of the image, the signon.
  ASSERT_EQ(lines.size(), 2 + wants.size() + 1);
  for (const Want& want : wants) {
    SCOPED_TRACE(want.setting);
    // The two spaces end the label, so each setting name has to be shorter than its column by at
    // least two.
    auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(want.setting + "  ");
    });
    ASSERT_NE(found, lines.end());
    std::string bytes;
    for (std::size_t i = 0; i < want.width; ++i) {
      bytes += (i > 0 ? " " : "") + Hex(image[want.offset + i], 2);
    }
    // The bytes were gathered like any other, but the map must not print them.
    if (want.setting == "PWRD") bytes = "(the password, not shown)";
    std::string line = want.setting;
    // Each resize pads with spaces to the start of the next column: offset at 18, hex offset at
    // 26, width at 34, bytes at 41. It would also cut a longer text, so a field must fit its
    // column.
    line.resize(18, ' ');
    line += std::to_string(want.offset);
    line.resize(26, ' ');
    line += "0x" + Hex(static_cast<unsigned>(want.offset), 4);
    line.resize(34, ' ');
    line += std::to_string(want.width);
    line.resize(41, ' ');
    EXPECT_EQ(*found, line + bytes);
  }
  // The last start allowed is 25000, and 22 bytes from there end at 25000 + 21 = 25021.
  EXPECT_EQ(lines.back(),
            "Signon: 22 bytes, starting at 19001 to 25000, within 19001-25021 (0x4A39-0x61BD); "
            "at 21000 (0x5208)");
  // Of bank 1 of a 27C512 file, the file's offsets.
  WriteBytes("other.bin", OtherImage(72));
  Sh("cat other.bin " + image_name() + " > two.bin");
  std::string high = P({"map", "--bank", "1", "two.bin"}).out;
  // 32768 + 147 = 32915, or 8093 hex: the offset counts from the start of the file, while the
  // bytes are those at 147 in the image alone.
  EXPECT_NE(high.find("PA18 Frack        32915   0x8093  2      " + Hex(image[147], 2) + " " +
                      Hex(image[148], 2)),
            std::string::npos)
      << high;
  // Naming the other release by hand does not override what the image holds; it is refused.
  ProcessResult wrong = P({"map", "--release", release().routes ? "e" : "i", image_name()});
  EXPECT_EQ(wrong.exit_code, 65);
}

// Runs every test above once for each entry of kPrograms, with ProgramName making the names.
// Without this line gtest would have no parameters for the suite and would run none of its tests.
INSTANTIATE_TEST_SUITE_P(Programs, Records, testing::ValuesIn(kPrograms), ProgramName);

}  // namespace
}  // namespace process_tests
