// What both record readers must hold for any file: read in pieces of any
// size they say what they say of the whole; a file they take, written again
// by our writer and read back, gives the same bytes, every one of them given;
// and a refusal names a line of the file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/harness.h"
#include "image/records.h"

namespace fuzzing {

struct ReadRecords {
  std::unique_ptr<image::EpromBuffer> bytes = std::make_unique<image::EpromBuffer>();
  std::unique_ptr<image::GivenBytes> given = std::make_unique<image::GivenBytes>();
  bool taken = false;
  std::size_t line = 0;
  std::string reason;
  std::size_t end = 0;
};

inline ReadRecords Read(image::RecordFormat format, std::span<const std::uint8_t> file,
                        std::size_t piece) {
  ReadRecords read;
  image::RecordReader reader(format, *read.bytes, *read.given);
  bool taken = true;
  for (std::size_t at = 0; at < file.size() && taken; at += piece) {
    taken = reader.Feed(file.subspan(at, std::min(piece, file.size() - at)));
  }
  read.taken = taken && reader.Finish();
  read.line = reader.fault_line();
  read.reason = std::string(reader.reason());
  read.end = reader.end();
  return read;
}

inline void CheckRecords(image::RecordFormat format, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // The first byte chooses the size of the pieces.
  std::size_t piece = data[0] % 64 + 1;
  std::span<const std::uint8_t> file(data + 1, size - 1);
  ReadRecords whole = Read(format, file, file.size() + 1);
  ReadRecords pieces = Read(format, file, piece);
  Require(whole.taken == pieces.taken && whole.line == pieces.line && whole.reason == pieces.reason,
          "read in pieces, a file is taken or refused as it is whole");
  Require(*whole.bytes == *pieces.bytes && *whole.given == *pieces.given,
          "read in pieces, a file gives the bytes it gives whole");
  if (!whole.taken) {
    std::size_t lines = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')) +
                        static_cast<std::size_t>(std::count(file.begin(), file.end(), '\r')) + 1;
    Require(whole.line >= 1 && whole.line <= lines && !whole.reason.empty(),
            "a refusal names a line of the file and a reason");
    return;
  }
  for (std::size_t i = 0; i < image::kEpromSize; ++i) {
    Require((*whole.given)[i] || (*whole.bytes)[i] == image::kErasedByte,
            "a byte no record gives is FF");
  }
  // Written again, in either format, and read back: the same bytes.
  std::size_t extent = whole.end > image::kBankSize ? image::kEpromSize : image::kBankSize;
  std::span<const std::uint8_t> bytes(whole.bytes->data(), extent);
  for (image::RecordFormat written :
       {image::RecordFormat::kIntelHex, image::RecordFormat::kSRecord}) {
    std::string text;
    for (std::size_t i = 0; i < image::RecordLineCount(written, extent); ++i) {
      text += image::RecordFileLine(written, bytes, "FUZZ.HEX", i).view();
      text += "\r\n";
    }
    std::span<const std::uint8_t> again(reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size());
    Require(
        image::FormatOfContent(again.first(std::min<std::size_t>(again.size(), 600))) == written,
        "what we write is told as its format");
    ReadRecords back = Read(written, again, 4096);
    Require(back.taken, "what we write we read");
    Require(std::equal(bytes.begin(), bytes.end(), back.bytes->begin()),
            "what we write we read to the same bytes");
    for (std::size_t i = 0; i < extent; ++i) Require((*back.given)[i], "we write every byte");
  }
}

}  // namespace fuzzing
