// Any bytes as the firmware image (with this release's signon put into its
// window): show --json writes one valid JSON object with the release and
// every setting under its keyword, numbers as numbers, the parameters as the
// image holds them, and the password only when asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "command/json.h"
#include "fuzz/harness.h"
#include "image/settings.h"

using fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const profiles::FirmwareProfile& profile = fuzzing::ThisProfile();
  const expected::Release& release = fuzzing::ThisRelease();
  bool with_password = size > 0 && (data[0] & 1) != 0;
  image::FirmwareImage image;
  image.fill(image::kPastEndByte);
  std::copy(data, data + std::min(size, image.size()), image.begin());
  std::copy(release.signon.begin(), release.signon.end(), image.begin() + 21000);

  std::string text = command::SettingsJson(image, profile, with_password);
  nlohmann::json settings = nlohmann::json::parse(text, nullptr, false);
  Require(!settings.is_discarded(), "valid JSON (and valid UTF-8)");
  Require(settings.is_object(), "one object");
  Require(settings["release"] == profile.release, "the release");
  Require(settings.contains("PWRD") == with_password, "the password only when asked for");
  if (with_password) {
    // Each byte one character: 80 of them, whatever the bytes.
    std::u32string characters;
    std::string password = settings["PWRD"];
    for (std::size_t i = 0; i < password.size(); ++i) {
      if ((static_cast<unsigned char>(password[i]) & 0xC0) != 0x80) characters += U'x';
    }
    Require(characters.size() == 80, "the password's 80 bytes");
  }
  Require(
      settings.contains("ZIEL") == release.routes && settings.contains("DIGI") == release.routes,
      "ZIEL and DIGI in release 1.22i only");
  for (const char* text_key : {"MYID", "ALIA", "CTXT", "QTXT", "CMDT"}) {
    Require(settings[text_key].is_string(), "texts are strings");
  }
  Require(settings["SSID"].is_null() ||
              (settings["SSID"].is_number_unsigned() && settings["SSID"] <= 15),
          "an SSID of 0 to 15, or null");
  for (int n = 1; n <= image::kParamCount; ++n) {
    char key[8];
    std::snprintf(key, sizeof key, "PA%02d", n);
    Require(settings[key].is_number_unsigned() && settings[key] == image::ParamValueIn(image, n),
            "each parameter as a number, as the image holds it");
  }
  return 0;
}
