#include "command/json.h"

#include <nlohmann/json.hpp>

#include "command/dump.h"
#include "patchfile/reader.h"
#include "patchfile/summary.h"
#include "platform/text/ascii.h"

namespace command {
namespace {

using patchfile::Keyword;
using patchfile::ValueForm;

// Each byte as the character of its number, in UTF-8.
std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    // Where plain char is signed, 0xE4 would be negative and pass for ASCII in the comparison.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // The top two bits go into the first byte and the low six into the second: 0xE4 becomes 0xC3
      // 0xA4.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

nlohmann::json SettingValue(const Keyword& keyword, std::string_view bytes) {
  switch (keyword.form) {
    case ValueForm::kCall:
      return Latin1ToUtf8(platform::TrimmedRight(bytes));
    case ValueForm::kSsid: {
      auto byte = static_cast<std::uint8_t>(bytes[0]);
      if (!image::IsSsidCharacter(byte)) return nullptr;
      return image::SsidOf(byte);
    }
    case ValueForm::kPassword:
      return Latin1ToUtf8(bytes);
    case ValueForm::kConnectText: {
      // The blank before the zero byte is the text's end, not the text.
      std::string_view text = patchfile::ShownText(bytes);
      if (text.ends_with(' ')) text.remove_suffix(1);
      return Latin1ToUtf8(text);
    }
    case ValueForm::kQuitText:
      return Latin1ToUtf8(patchfile::ShownText(bytes));
    case ValueForm::kCommandText:
      return Latin1ToUtf8(platform::TrimmedRight(patchfile::ShownText(bytes)));
    case ValueForm::kRouteCall: {
      std::string call =
          Latin1ToUtf8(platform::TrimmedRight(bytes.substr(0, image::kCallCapacity)));
      auto ssid = static_cast<std::uint8_t>(bytes[image::kCallCapacity]);
      if (!image::IsSsidCharacter(ssid)) return call;
      return call + "-" + std::to_string(image::SsidOf(ssid));
    }
  }
  return nullptr;
}

}  // namespace

std::string SettingsJson(const image::FirmwareImage& image,
                         const profiles::FirmwareProfile& profile, bool with_password) {
  return SettingsObject(image, profile, with_password).dump(2) + "\n";
}

nlohmann::ordered_json SettingsObject(const image::FirmwareImage& image,
                                      const profiles::FirmwareProfile& profile,
                                      bool with_password) {
  // In the order of the dump, not sorted by key.
  nlohmann::ordered_json settings;
  settings["release"] = profile.release;
  for (const Keyword& keyword : patchfile::kKeywords) {
    if (keyword.routes_only && !profile.has_ziel_digi) continue;
    if (keyword.form == ValueForm::kPassword && !with_password) continue;
    std::string_view bytes =
        dump::FieldBytes(image, patchfile::OffsetOf(keyword.setting, profile.placement),
                         patchfile::WidthOf(keyword.form));
    settings[std::string(keyword.word)] = SettingValue(keyword, bytes);
  }
  for (int n = 1; n <= image::kParamCount; ++n) {
    settings[std::string(patchfile::ParamKeyword(n).view())] = image::ParamValueIn(image, n);
  }
  return settings;
}

}  // namespace command
