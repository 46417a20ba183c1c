// The formats an image is written in: raw binary, Intel HEX or S-records,
// chosen by name or by the output's extension.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/records.h"
#include "platform/files/files.h"

namespace command {

// The format asked for ("bin", "ihex", "srec"), or when none is, the one the
// output's extension names: .hex and .ihx Intel HEX, .s19, .srec and .mot
// S-records (in any letter case), anything else raw binary.
image::RecordFormat OutputFormat(std::string_view asked, std::string_view output);

// A number in hex, upper case, of so many digits.
std::string HexText(std::uint32_t value, int digits);

// The last part of a path, for the header of an S-record file.
std::string_view LastPart(std::string_view path);

// Writes the bytes into the open output in the format, records ending in the
// platform's line end: 0 or the error number. The output is not closed.
int WriteInFormat(platform::files::OutputFile& output, std::span<const std::uint8_t> bytes,
                  image::RecordFormat format, std::string_view header);

}  // namespace command
