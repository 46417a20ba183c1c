// An image's settings as one JSON object, for scripts: the release, then each
// setting under its keyword ("MYID", "SSID", "PA18"), numbers as numbers and
// texts as strings; the password only when asked for.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "image/firmware_image.h"
#include "profiles/firmware_profile.h"

namespace command {

// Texts are what the image holds: a call sign without the blanks after it,
// CTXT, QTXT and CMDT as a line writes them (up to their zero byte; CTXT
// without the blank before it, CMDT without its blanks, its line breaks as
// carriage returns), ZIEL and DIGI as "CALL-SSID". A byte
// outside ASCII stands for the character of the same number (Latin-1), so
// that the text is valid UTF-8. An SSID byte that is no SSID is null.
std::string SettingsJson(const image::FirmwareImage& image,
                         const profiles::FirmwareProfile& profile, bool with_password);
// The same as a JSON value, for a larger object.
nlohmann::ordered_json SettingsObject(const image::FirmwareImage& image,
                                      const profiles::FirmwareProfile& profile, bool with_password);

}  // namespace command
