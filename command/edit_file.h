// A patch control file changed as a sysop would change it in a text editor:
// every comment, blank line and line end (CR LF, LF or CR, as the file has
// them) stays where it is; the line that sets a changed setting gets its new
// value in place, keeping what follows the value; a setting that no line
// sets gets a new line at the end.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patchfile/reader.h"
#include "profiles/firmware_profile.h"

namespace command::edit {

// A setting as a line names it: a text keyword, or a parameter 1 to 33.
struct SettingKey {
  const patchfile::Keyword* keyword = nullptr;
  int parameter = 0;

  friend bool operator==(const SettingKey&, const SettingKey&) = default;
  bool named() const { return keyword != nullptr || parameter != 0; }
};

// Whether a blank in a value ends it (the numbers, SSID, ZIEL and DIGI).
bool EndsAtBlank(const SettingKey& key);

// The new value of a setting as a line writes it from column 6 on
// ("QX1NOD", "$0F", "QX2DST-3", "A\B" for CMDT). A value that ends at the
// first blank of its line holds no blank.
struct NewValue {
  SettingKey key;
  std::string value;
};

// The setting that the line (as it is read, at most 100 characters) sets in
// the release, or none: a comment, an ignored line, or a parameter line
// whose number is wrong.
SettingKey SettingOfLine(const patchfile::Line& line, const profiles::FirmwareProfile& profile);

// The lines of a patch control file as the patchers read them (each cut to
// 100 characters), numbered from 1 by their place.
std::vector<patchfile::Line> LinesOf(std::string_view bytes);

// The keyword that a line of the setting begins with: "MYID", "PA18".
std::string KeywordOf(const SettingKey& key);

// The file's bytes with the new values in: each in the last line that sets
// its setting (the line that the patchers take), or in a new line at the
// end, before a Ctrl-Z that ends the file, with the file's own line end
// (CR LF for a file that has none). What the line held after the value (a
// comment) stays after it, unless it would change what the line sets (a
// connect text shorter than its columns: the blanks before the comment
// would be a part of it); it then goes into a comment line of its own just
// above.
std::string EditedPatchFile(std::string_view original, std::span<const NewValue> values,
                            const profiles::FirmwareProfile& profile);

}  // namespace command::edit
