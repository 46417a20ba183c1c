/*
 * Reads Intel HEX and S-record text into an EPROM's bytes, and writes such bytes as text again.
 * Feed gathers characters into lines, EndOfLine turns a line's hex digits into bytes, and
 * TakeIntelHex or TakeSRecord checks them before Store puts the data in place. Finish belongs
 * after the last piece, since a last line without a line end is only handled there. The first
 * refusal sets fault_line_, and from then on Feed and Finish return false. For writing,
 * RecordLineCount says how many lines there are, and RecordFileLine makes each from its index
 * alone.
 */
#include "image/records.h"

#include <algorithm>

#include "platform/text/ascii.h"

namespace image {

namespace {

template <std::size_t N>
void AppendHex(platform::FixedText<N>& text, std::uint32_t value, int digits) {
  // The highest digit comes first: two digits take the shifts 4 and 0.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    text.Append(platform::HexDigit(value >> shift));
  }
}

// The bytes of a record file's line after its first character (":") or two
// ("S1"): pairs of hex digits.
struct DecodedRecord {
  // Room for the longest Intel HEX record: 255 data bytes and 5 others.
  std::array<std::uint8_t, 260> bytes{};
  std::size_t size = 0;
  // Empty when the digits decoded; otherwise the reason, and bytes is not to be used.
  std::string_view fault;
};

DecodedRecord Decode(std::string_view digits) {
  DecodedRecord record;
  if (digits.size() % 2 != 0) {
    record.fault = "an odd number of hex digits";
    return record;
  }
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int high = platform::HexDigitValue(digits[i]);
    int low = platform::HexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) {
      record.fault = "a character that is no hex digit";
      return record;
    }
    // Tested before the write below, so a 261st byte is refused and not stored past the array.
    if (record.size == record.bytes.size()) {
      record.fault = "longer than any record";
      return record;
    }
    record.bytes[record.size++] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return record;
}

// Each entry is the CRC of one byte value worked out bit by bit, lowest bit first, so that Crc32
// can take a whole byte per step. Entry 0 is 0, entry 1 is 77073096.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Data records of a file of size bytes: the last one may be short.
constexpr std::size_t DataRecordCount(std::size_t size) {
  // Rounds up: no bytes need no record, and one byte more than a full record needs two.
  return (size + kBytesPerRecord - 1) / kBytesPerRecord;
}

// Address bytes of each S-record type, S0 to S9 (0: a type not read).
constexpr std::array<std::size_t, 10> kSRecordAddressBytes{2, 2, 3, 4, 0, 2, 0, 4, 3, 2};

// A record file is text; a binary image soon holds a byte that is none.
constexpr bool IsTextCharacter(std::uint8_t c) {
  return platform::IsPrintable(static_cast<char>(c)) || c == '\t';
}

// "the length 02 disagrees with the record's 1 data bytes"
RecordReason Disagreeing(std::string_view field, std::size_t said, std::size_t found,
                         std::string_view what) {
  // The stated number appears in hex, as the file has it; the number found appears in decimal.
  RecordReason reason(field);
  AppendHex(reason, static_cast<std::uint32_t>(said), 2);
  reason.Append(" disagrees with the record's ");
  reason.AppendDecimal(static_cast<unsigned>(found));
  reason.Append(what);
  return reason;
}

// Only the low byte of want counts, so callers may pass a difference that wrapped below zero.
RecordReason WrongChecksum(std::uint8_t given, unsigned want) {
  RecordReason reason("checksum ");
  AppendHex(reason, given, 2);
  reason.Append(", the record's bytes give ");
  AppendHex(reason, want & 0xFF, 2);
  return reason;
}

}  // namespace

RecordFormat FormatOfContent(std::span<const std::uint8_t> start) {
  if (start.size() < 2) return RecordFormat::kBinary;
  RecordFormat format = RecordFormat::kBinary;
  if (start[0] == ':' && platform::HexDigitValue(static_cast<char>(start[1])) >= 0)
    format = RecordFormat::kIntelHex;
  if (start[0] == 'S' && start[1] >= '0' && start[1] <= '9') format = RecordFormat::kSRecord;
  if (format == RecordFormat::kBinary) return format;
  // Two matching characters could also begin a binary image, so the rest of the first line, as far
  // as it is given, must be text too.
  for (std::size_t i = 2; i < start.size() && start[i] != '\n' && start[i] != '\r'; ++i) {
    if (!IsTextCharacter(start[i])) return RecordFormat::kBinary;
  }
  return format;
}

RecordReader::RecordReader(RecordFormat format, EpromBuffer& bytes, GivenBytes& given)
    : format_(format), bytes_(bytes), given_(given) {
  // Wipes what the caller's buffers held, so an address no record gives reads as erased and as not
  // given.
  bytes_.fill(kErasedByte);
  given_.reset();
}

bool RecordReader::Feed(std::span<const std::uint8_t> piece) {
  if (fault_line_ != 0) return false;
  for (std::uint8_t c : piece) {
    // CR LF is one line end, not two. The flag outlives the call, because a piece may end between
    // the two characters.
    if (c == '\n' && after_cr_) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      if (!EndOfLine()) return false;
      // Raised only after EndOfLine has succeeded, so a refusal names the line that has just
      // ended.
      ++line_number_;
      continue;
    }
    if (line_.full()) {
      // Further characters are dropped and the line is refused at its end, so input without line
      // ends cannot grow the buffer.
      line_too_long_ = true;
    } else {
      line_.Append(static_cast<char>(c));
    }
  }
  return true;
}

bool RecordReader::Finish() {
  if (fault_line_ != 0) return false;
  // The last line may lack a line end; it is judged here like the others.
  if (!line_.empty() || line_too_long_) {
    if (!EndOfLine()) return false;
  } else if (line_number_ > 1) {
    --line_number_;  // the line end of the last line
  }
  // A truncated HEX file lacks its end record, which every tool writes;
  // S-records often come without one (they need a start address for it).
  if (!ended_ && format_ == RecordFormat::kIntelHex) {
    return Refuse("the file ends without its end record (type 01)");
  }
  return true;
}

bool RecordReader::Refuse(std::string_view reason) {
  // A fault line other than 0 is also the mark of a refused file. The result is false so that
  // callers can return it directly.
  fault_line_ = line_number_;
  reason_.Assign(reason);
  return false;
}

bool RecordReader::EndOfLine() {
  std::string_view text = line_.view();
  // Blanks after a record, a Ctrl-Z that ends the file, and empty lines are
  // no records.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\x1a')) {
    text.remove_suffix(1);
  }
  bool too_long = line_too_long_;
  line_.Clear();
  // Reset before any of the returns below, so the next line starts afresh; the local copy keeps
  // the answer for this one.
  line_too_long_ = false;
  // An overlong line is refused even if the part kept was all blanks.
  if (text.empty() && !too_long) return true;
  if (too_long) return Refuse("a line longer than any record");
  // Empty lines have returned above, so they may still follow the end record.
  if (ended_) return Refuse("a record after the end record");
  if (format_ == RecordFormat::kIntelHex) {
    if (text[0] != ':') return Refuse("not a record: an Intel HEX record starts with ':'");
    DecodedRecord record = Decode(text.substr(1));
    if (!record.fault.empty()) return Refuse(record.fault);
    return TakeIntelHex({record.bytes.data(), record.size});
  }
  if (text.size() < 2 || text[0] != 'S' || text[1] < '0' || text[1] > '9') {
    return Refuse("not a record: an S-record starts with S and its type, 0 to 9");
  }
  DecodedRecord record = Decode(text.substr(2));
  if (!record.fault.empty()) return Refuse(record.fault);
  return TakeSRecord(text[1], {record.bytes.data(), record.size});
}

bool RecordReader::TakeIntelHex(std::span<const std::uint8_t> record) {
  // Length, two address bytes, type and checksum make 5 bytes even without data. This test also
  // keeps record.size() - 5 from wrapping.
  if (record.size() < 5) return Refuse("shorter than any record");
  std::size_t length = record[0];
  if (record.size() != length + 5) {
    return Refuse(Disagreeing("the length ", length, record.size() - 5, " data bytes").view());
  }
  // The checksum brings the sum of all bytes to a multiple of 256: in :0100000041BE, 01 + 41 + BE
  // is 100 hex. With BF in place of BE the sum is 101, and BF - 101 leaves BE in its low byte, the
  // value the message asks for.
  unsigned sum = ByteSum(record);
  if ((sum & 0xFF) != 0) return Refuse(WrongChecksum(record.back(), record.back() - sum).view());
  auto address = static_cast<std::uint32_t>(record[1] << 8 | record[2]);
  std::span<const std::uint8_t> data = record.subspan(4, length);
  switch (record[3]) {
    case 0x00:
      return Store(address, data);
    case 0x01:
      if (length != 0) return Refuse("an end record (type 01) with data");
      ended_ = true;
      return true;
    // Both kinds of base address pass only when zero, so a data record's own two address bytes are
    // the whole address.
    case 0x02:
    case 0x04:
      if (length != 2) return Refuse("a base address record of other than 2 bytes");
      if (data[0] != 0 || data[1] != 0) {
        RecordReason reason("a base address other than zero (");
        AppendHex(reason, static_cast<std::uint32_t>(data[0] << 8 | data[1]), 4);
        reason.Append("): the EPROM is 0000-FFFF");
        return Refuse(reason.view());
      }
      return true;
    default: {
      RecordReason reason("record type ");
      AppendHex(reason, record[3], 2);
      reason.Append(" is not read (only 00, 01, 02 and 04)");
      return Refuse(reason.view());
    }
  }
}

bool RecordReader::TakeSRecord(char type, std::span<const std::uint8_t> record) {
  // EndOfLine has checked that type is a digit, which keeps the index within the table.
  std::size_t address_bytes = kSRecordAddressBytes[static_cast<std::size_t>(type - '0')];
  if (address_bytes == 0) {
    RecordReason reason("record type S");
    reason.Append(type);
    reason.Append(" is not read (only S0-S3, S5, S7-S9)");
    return Refuse(reason.view());
  }
  if (record.empty()) return Refuse("shorter than any record");
  std::size_t count = record[0];
  // The count covers all that follows it: address, data and checksum.
  if (record.size() != count + 1) {
    return Refuse(
        Disagreeing("the byte count ", count, record.size() - 1, " bytes after it").view());
  }
  // Must come before data is cut out below, where count - address_bytes - 1 would otherwise wrap.
  if (count < address_bytes + 1) return Refuse("a byte count too small for the address");
  unsigned sum = ByteSum(record);
  // Here the low byte of the whole sum must be FF: in S104000041BA, 04 + 41 is 45, and BA makes it
  // FF.
  if ((sum & 0xFF) != 0xFF) {
    return Refuse(WrongChecksum(record.back(), 0xFF - (sum - record.back())).view());
  }
  std::uint32_t address = 0;
  // Highest byte first; the four bytes of an S3 address fill all 32 bits.
  for (std::size_t i = 1; i <= address_bytes; ++i) address = address << 8 | record[i];
  std::span<const std::uint8_t> data = record.subspan(1 + address_bytes, count - address_bytes - 1);
  switch (type) {
    case '0':
      // The header's checksum was verified, but its content is not used.
      return true;
    case '1':
    case '2':
    case '3':
      ++data_records_;
      return Store(address, data);
    case '5':
      if (!data.empty()) return Refuse("a count record (S5) with data");
      // The count is compared modulo 65536: after 65537 data records it must be 1.
      if (address != (data_records_ & 0xFFFF)) {
        RecordReason reason("the count ");
        reason.AppendDecimal(address);
        reason.Append(" disagrees with the ");
        reason.AppendDecimal(data_records_);
        reason.Append(" data records before it");
        return Refuse(reason.view());
      }
      return true;
    // Only S7, S8 and S9 get here, as S4 and S6 were refused above. Their start address is
    // ignored.
    default:
      if (!data.empty()) return Refuse("an end record with data");
      ended_ = true;
      return true;
  }
}

bool RecordReader::Store(std::uint32_t address, std::span<const std::uint8_t> data) {
  // The end may touch the limit: one byte at FFFF fits, two do not.
  if (address + data.size() > kEpromSize) {
    RecordReason reason("address ");
    AppendHex(reason, address, address > 0xFFFF ? 8 : 4);
    reason.Append(" and ");
    reason.AppendDecimal(static_cast<unsigned>(data.size()));
    reason.Append(" bytes lie past the EPROM (0000-FFFF)");
    return Refuse(reason.view());
  }
  for (std::size_t i = 0; i < data.size(); ++i) {
    // A second value is refused even if equal to the first. Bytes stored before the clash stay in
    // the buffer.
    if (given_[address + i]) {
      RecordReason reason("address ");
      AppendHex(reason, static_cast<std::uint32_t>(address + i), 4);
      reason.Append(" is given twice");
      return Refuse(reason.view());
    }
    given_[address + i] = true;
    bytes_[address + i] = data[i];
  }
  // One past the highest address given. Records may come in any order, hence the maximum; one
  // without data must not move it.
  if (!data.empty()) end_ = std::max<std::size_t>(end_, address + data.size());
  return true;
}

std::size_t RecordLineCount(RecordFormat format, std::size_t size) {
  std::size_t records = DataRecordCount(size);
  switch (format) {
    case RecordFormat::kIntelHex:
      return records + 1;
    case RecordFormat::kSRecord:
      // Header, data, count if it fits in two bytes, and end: 4 data records make 7 lines.
      // RecordFileLine must follow the same condition, or its indexes no longer match this number.
      return 1 + records + (records <= 0xFFFF ? 1 : 0) + 1;
    case RecordFormat::kBinary:
      break;
  }
  return 0;
}

namespace {

// ":" or "S" and the type, then the bytes in hex and the checksum.
struct LineBuilder {
  RecordLine line;
  // Sum of the bytes written through Byte; the checksum itself is appended without it.
  unsigned sum = 0;
  void Byte(std::uint8_t byte) {
    AppendHex(line, byte, 2);
    sum += byte;
  }
};

RecordLine IntelHexRecord(std::uint8_t type, std::uint32_t address,
                          std::span<const std::uint8_t> data) {
  LineBuilder builder;
  builder.line.Append(':');
  builder.Byte(static_cast<std::uint8_t>(data.size()));
  builder.Byte(static_cast<std::uint8_t>(address >> 8));
  builder.Byte(static_cast<std::uint8_t>(address));
  builder.Byte(type);
  for (std::uint8_t byte : data) builder.Byte(byte);
  // The outer mask turns 100 into 00 when the sum's low byte is 0. The end record sums to 01 and
  // so closes with FF.
  AppendHex(builder.line, (0x100 - (builder.sum & 0xFF)) & 0xFF, 2);
  return builder.line;
}

RecordLine SRecord(char type, std::uint32_t address, std::span<const std::uint8_t> data) {
  LineBuilder builder;
  builder.line.Append('S');
  builder.line.Append(type);
  // Two address bytes and the checksum are counted too, so data may hold at most 252 bytes, or the
  // count would not fit its byte.
  builder.Byte(static_cast<std::uint8_t>(data.size() + 3));
  builder.Byte(static_cast<std::uint8_t>(address >> 8));
  builder.Byte(static_cast<std::uint8_t>(address));
  for (std::uint8_t byte : data) builder.Byte(byte);
  AppendHex(builder.line, 0xFF - (builder.sum & 0xFF), 2);
  return builder.line;
}

}  // namespace

RecordLine RecordFileLine(RecordFormat format, std::span<const std::uint8_t> bytes,
                          std::string_view header, std::size_t index) {
  std::size_t records = DataRecordCount(bytes.size());
  auto data = [&](std::size_t record) {
    std::size_t start = record * kBytesPerRecord;
    // The minimum keeps a short last record within bytes.
    return bytes.subspan(start, std::min(kBytesPerRecord, bytes.size() - start));
  };
  if (format == RecordFormat::kIntelHex) {
    if (index < records)
      return IntelHexRecord(0x00, static_cast<std::uint32_t>(index * kBytesPerRecord), data(index));
    return IntelHexRecord(0x01, 0, {});
  }
  if (index == 0) {
    // The header names the file; a record holds 252 bytes of it.
    header = header.substr(0, 252);
    return SRecord('0', 0, {reinterpret_cast<const std::uint8_t*>(header.data()), header.size()});
  }
  if (index <= records) {
    return SRecord('1', static_cast<std::uint32_t>((index - 1) * kBytesPerRecord), data(index - 1));
  }
  // With more than 65535 data records this index falls through to the end record.
  if (index == records + 1 && records <= 0xFFFF) {
    return SRecord('5', static_cast<std::uint32_t>(records), {});
  }
  return SRecord('9', 0, {});
}

std::uint16_t ByteSum(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (std::uint8_t byte : bytes) sum += byte;
  // May wrap at 65536, which leaves the low byte, the part the record checksums use, unchanged.
  return static_cast<std::uint16_t>(sum);
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // The low byte picks the table entry while the rest moves down. With all bits flipped at start
  // and end, the text 123456789 gives CBF43926 and no bytes give 0.
  for (std::uint8_t byte : bytes) crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace image
