// The settings as the settings screen offers them: each with its keyword,
// its name, what it takes and a few words of what it is, and its value as
// the line that sets it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "command/edit_file.h"
#include "image/firmware_image.h"
#include "patchfile/reader.h"
#include "profiles/firmware_profile.h"

namespace command::edit {

// What a setting is, in a few words, as AX.25 and node-network practice
// name it; where that is not certain, no more than its name says.
struct SettingText {
  std::string_view keyword;  // "MYID", "PA18"
  std::string_view name;     // "Call", "Frack"
  std::string_view meaning;
};

// The nine text settings (in the order of patchfile::kKeywords), then PA01
// to PA33.
extern const std::array<SettingText, 42> kSettingTexts;

const SettingText& TextOf(const SettingKey& key);

// What the setting takes: "1 to 15", "up to 6 characters", ...
std::string LimitsOf(const SettingKey& key);

// The most characters a value of the setting can have from column 6.
std::size_t FieldWidth(const SettingKey& key);

// Where a setting's value comes from.
enum class Origin : unsigned char {
  kNone,    // no line sets it, and no image gives it
  kImage,   // the image's own value
  kFile,    // a line of the file
  kEdited,  // typed on the screen, not yet saved
};

struct Entry {
  SettingKey key;
  patchfile::Line line;  // the line that gives the value, as it is read
  Origin origin = Origin::kNone;
  unsigned line_number = 0;  // of the file's line
};

// The settings of the release, in the screen's order: the identity line
// (ALIA, MYID, SSID), PA01 to PA33, PWRD, CTXT, QTXT, CMDT, then ZIEL and
// DIGI where the release has them.
std::vector<Entry> EntriesOf(const profiles::FirmwareProfile& profile);

// The value of a line of the setting as it stands from column 6: the
// setting's columns, or up to the first blank.
std::string ValueText(const patchfile::Line& line, const SettingKey& key);
// The line that sets the setting to the value.
patchfile::Line LineFor(const SettingKey& key, std::string_view value);

// The image's value of each setting that a line can express, as the line
// that writes it (with the password).
void TakeImageValues(const image::FirmwareImage& image, const profiles::FirmwareProfile& profile,
                     std::vector<Entry>& entries);

// What the entries set, on top of the settings (of the image, or none).
image::Settings SettingsOf(const std::vector<Entry>& entries, const image::Settings& base,
                           const profiles::FirmwareProfile& profile);

// Whether a typed value would be refused: empty when it is taken, else why
// ("PA18 Frack: 99 is outside 1 to 15"). A value that ends at a blank
// cannot hold one.
std::string RefusalOf(const SettingKey& key, std::string_view value,
                      const profiles::FirmwareProfile& profile);

}  // namespace command::edit
