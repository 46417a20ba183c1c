#include "command/formats.h"

#include <array>

#include "platform/text/ascii.h"
#include "platform/text/fixed_text.h"

namespace command {

namespace files = platform::files;

namespace {

struct Extension {
  std::string_view text;
  image::RecordFormat format;
};
constexpr std::array<Extension, 5> kExtensions{{
    {".hex", image::RecordFormat::kIntelHex},
    {".ihx", image::RecordFormat::kIntelHex},
    {".s19", image::RecordFormat::kSRecord},
    {".srec", image::RecordFormat::kSRecord},
    {".mot", image::RecordFormat::kSRecord},
}};

}  // namespace

image::RecordFormat OutputFormat(std::string_view asked, std::string_view output) {
  if (asked == "bin") return image::RecordFormat::kBinary;
  if (asked == "ihex") return image::RecordFormat::kIntelHex;
  if (asked == "srec") return image::RecordFormat::kSRecord;
  std::string_view last = LastPart(output);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return image::RecordFormat::kBinary;
  for (const Extension& extension : kExtensions) {
    if (platform::SameIgnoringCase(last.substr(dot), extension.text)) return extension.format;
  }
  return image::RecordFormat::kBinary;
}

std::string HexText(std::uint32_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = platform::HexDigit(value);
  }
  return text;
}

std::string_view LastPart(std::string_view path) {
#if defined(_WIN32)
  std::size_t slash = path.find_last_of("/\\");
#else
  std::size_t slash = path.rfind('/');
#endif
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

// Kept out of line: its 16 KB of lines would otherwise lie in the frame of
// every save, a raw binary's too, and push the frames of the writing below
// it onto pages of their own.
[[gnu::noinline]] int WriteRecords(files::OutputFile& output, std::span<const std::uint8_t> bytes,
                                   image::RecordFormat format, std::string_view header) {
  // Lines gathered and written in large blocks.
  platform::FixedText<16384> pending;
  auto flush = [&] {
    int error = files::Write(output, reinterpret_cast<const std::uint8_t*>(pending.view().data()),
                             pending.size());
    pending.Clear();
    return error;
  };
  std::size_t count = image::RecordLineCount(format, bytes.size());
  for (std::size_t i = 0; i < count; ++i) {
    image::RecordLine line = image::RecordFileLine(format, bytes, header, i);
    if (pending.size() + line.size() + files::kTextLineEnd.size() > pending.kCapacity) {
      if (int error = flush(); error != 0) return error;
    }
    pending.Append(line.view());
    pending.Append(files::kTextLineEnd);
  }
  return flush();
}

}  // namespace

int WriteInFormat(files::OutputFile& output, std::span<const std::uint8_t> bytes,
                  image::RecordFormat format, std::string_view header) {
  if (format == image::RecordFormat::kBinary) {
    return files::Write(output, bytes.data(), bytes.size());
  }
  return WriteRecords(output, bytes, format, header);
}

}  // namespace command
