// The files an EPROM programmer reads and writes besides raw binary: Intel
// HEX and Motorola S-records. A reader fills the programmer's buffer, a
// 27C512's 64 KiB, and notes which bytes a record gave; a byte no record
// gives is 0xFF, as on an erased EPROM. A writer gives the records of a
// buffer one line at a time, without its line end, which is the platform's.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace image {

// A 27C512: two images, bank 0 at 0000-7FFF and bank 1 at 8000-FFFF.
inline constexpr std::size_t kEpromSize = 65536;
inline constexpr std::size_t kBankSize = 32768;
inline constexpr std::uint8_t kErasedByte = 0xFF;

using EpromBuffer = std::array<std::uint8_t, kEpromSize>;
using GivenBytes = std::bitset<kEpromSize>;

enum class RecordFormat : unsigned char { kBinary, kIntelHex, kSRecord };

// What the first bytes of a file say it is: a record file when its first
// line starts as a record does (":" and a hex digit, or "S" and a digit)
// and is text, printable ASCII; a broken record in it is then told as one.
RecordFormat FormatOfContent(std::span<const std::uint8_t> start);

// The longest line that a record of either format needs: ":", 255 data
// bytes and 5 more in hex.
inline constexpr std::size_t kRecordLineCapacity = 1 + 2 * (255 + 5);

using RecordReason = platform::FixedText<96>;

// Reads a record file fed in pieces of any size: the first fault stops it,
// with its line and reason.
class RecordReader {
 public:
  RecordReader(RecordFormat format, EpromBuffer& bytes, GivenBytes& given);

  // False once a record is refused (fault_line and reason tell which).
  bool Feed(std::span<const std::uint8_t> piece);
  // At the end of the file: false when the last record is refused or an
  // Intel HEX file has no end record.
  bool Finish();

  std::size_t fault_line() const { return fault_line_; }
  std::string_view reason() const { return reason_.view(); }
  // One past the highest address a record gave (0 when none).
  std::size_t end() const { return end_; }

 private:
  bool EndOfLine();
  bool Refuse(std::string_view reason);
  bool TakeIntelHex(std::span<const std::uint8_t> record);
  bool TakeSRecord(char type, std::span<const std::uint8_t> record);
  bool Store(std::uint32_t address, std::span<const std::uint8_t> data);

  RecordFormat format_;
  EpromBuffer& bytes_;
  GivenBytes& given_;
  platform::FixedText<kRecordLineCapacity> line_;
  bool line_too_long_ = false;
  bool after_cr_ = false;
  std::size_t line_number_ = 1;
  bool ended_ = false;
  std::uint32_t data_records_ = 0;
  std::size_t end_ = 0;
  std::size_t fault_line_ = 0;
  RecordReason reason_;
};

// Data bytes per record in what we write.
inline constexpr std::size_t kBytesPerRecord = 32;

using RecordLine = platform::FixedText<kRecordLineCapacity>;

// How many lines the record file of size bytes has.
std::size_t RecordLineCount(RecordFormat format, std::size_t size);
// Line index (from 0) of the record file of the bytes, without its line end.
// header: what the S0 record names (the file), cut to what a record holds.
RecordLine RecordFileLine(RecordFormat format, std::span<const std::uint8_t> bytes,
                          std::string_view header, std::size_t index);

// The checksums a programmer shows of its buffer, and the common one.
std::uint16_t ByteSum(std::span<const std::uint8_t> bytes);
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace image
