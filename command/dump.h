// Reading an image's settings back as a patch control file: every setting
// that a line can express, as the line that writes exactly the image's bytes;
// every other one as a comment that says what the image holds and why no line
// can set it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/firmware_image.h"
#include "image/settings.h"
#include "platform/text/fixed_text.h"
#include "profiles/firmware_profile.h"

namespace dump {

using TextLine = platform::FixedText<256>;

// Lines without their line ends; a patch control file ends each in CR LF.
struct DumpText {
  std::array<TextLine, 64> lines;
  std::size_t count = 0;

  void Add(const TextLine& line) {
    if (count < lines.size()) lines[count++] = line;
  }
};

inline constexpr std::string_view kPatchLineEnd = "\r\n";

// The image's settings as a patch control file for its release. The first
// line is a comment naming the file and the release; the PWRD line is left
// out unless with_password, with a comment naming the command that writes
// it (password_command, "parmpatch dump --password"). With mark_findings, a
// line whose setting would be a finding of parmpatch check (a call sign in
// lower case, a byte outside printable ASCII in a text) follows a comment
// that says so.
DumpText DumpSettings(const image::FirmwareImage& image, const profiles::FirmwareProfile& profile,
                      std::string_view file_name, bool with_password,
                      std::string_view password_command, bool mark_findings = false);

// The settings that the release's patcher holds after reading the image's
// own dump (with the password) on this image: the image's settings as far as
// a patch control file can express them, the start state elsewhere.
image::Settings SettingsAfterOwnDump(const image::FirmwareImage& image,
                                     const profiles::FirmwareProfile& profile);

// The bytes of a setting in the image.
std::string_view FieldBytes(const image::FirmwareImage& image, std::size_t offset,
                            std::size_t width);

// The release that a dump names in its first line ("; NAME: settings of
// firmware release 1.22e, to be applied with parmpatch-e"), or null.
const profiles::FirmwareProfile* ReleaseOfDump(std::string_view first_line);

}  // namespace dump
