// parmpatch map [--release i|e] [--bank 0|1] [IMAGE]: where each setting
// lies in the image, for a look at a programmer's hex view.
#include "command/map.h"

#include <algorithm>
#include <string>
#include <vector>

#include "command/formats.h"
#include "command/inputs.h"
#include "command/operations.h"
#include "command/output.h"
#include "image/firmware_image.h"
#include "image/settings.h"
#include "patchfile/reader.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "profiles/releases.h"

namespace command {

namespace exit_codes = platform::exit_codes;

namespace {

struct MapRow {
  std::string setting;
  std::size_t offset;
  std::size_t width;
};

// Every setting of the release, in the order of the image.
std::vector<MapRow> MapRows(const profiles::FirmwareProfile& profile) {
  std::vector<MapRow> rows;
  for (const patchfile::Keyword& keyword : patchfile::kKeywords) {
    if (keyword.routes_only && !profile.has_ziel_digi) continue;
    rows.push_back({std::string(keyword.word),
                    patchfile::OffsetOf(keyword.setting, profile.placement),
                    patchfile::WidthOf(keyword.form)});
  }
  for (int n = 1; n <= image::kParamCount; ++n) {
    rows.push_back(
        {std::string(patchfile::ParamKeyword(n).view()) + " " + std::string(image::Layout(n).name),
         image::Layout(n).offset, n == image::kByteParam ? 1u : 2u});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const MapRow& a, const MapRow& b) { return a.offset < b.offset; });
  return rows;
}

}  // namespace

int Map(Run& run, const MapOptions& options) {
  const profiles::FirmwareProfile* profile = ReleaseOfLetter(options.release);
  LoadedImage loaded;
  bool with_image = !options.image.empty();
  if (with_image) {
    LoadImage(run, options.image, loaded, options.bank);
    if (!IsOfReleaseAsked(run, options.image, *loaded.profile, profile)) {
      return exit_codes::kDataError;
    }
    profile = loaded.profile;
  } else if (options.bank != kNoBank) {
    Say(run, "map: --bank goes with an IMAGE");
    return exit_codes::kUsage;
  }
  if (profile == nullptr) profile = &profiles::kRelease122i;
  // Bank 1 lies at 8000-FFFF of its file: the offsets are the file's, as a
  // programmer's hex view shows them.
  std::size_t base = BankStart(options.bank);

  output::Output out(platform::io::kStandardOutput);
  std::string head = "Release " + std::string(profile->release);
  if (base != 0) head += ", bank 1: offsets in the file (8000-FFFF)";
  out.Line(head);
  std::string columns = "Setting           Offset  Hex     Width";
  if (with_image) columns += "  Bytes";
  out.Line(columns);
  auto row = [&](std::string_view setting, std::string_view offset, std::string_view hex,
                 std::size_t width, std::string_view bytes) {
    std::string text(setting);
    text.resize(18, ' ');
    text += offset;
    text.resize(26, ' ');
    text += hex;
    text.resize(34, ' ');
    text += std::to_string(width);
    if (with_image) {
      text.resize(41, ' ');
      text += bytes;
    }
    out.Line(text);
  };
  for (const MapRow& setting : MapRows(*profile)) {
    std::string bytes;
    if (with_image && setting.setting == "PWRD") {
      bytes = "(the password, not shown)";
    } else if (with_image) {
      for (std::size_t i = 0; i < setting.width; ++i) {
        if (i > 0) bytes += ' ';
        bytes += HexText(loaded.image[setting.offset + i], 2);
      }
    }
    row(setting.setting, std::to_string(base + setting.offset),
        "0x" + HexText(base + setting.offset, 4), setting.width, bytes);
  }
  // The signon may start anywhere in its window.
  std::size_t first = base + image::kSignonFirstOffset;
  std::size_t last = base + image::kSignonLastOffset + profile->signon.size() - 1;
  std::string signon = "Signon: " + std::to_string(profile->signon.size()) +
                       " bytes, starting at " + std::to_string(first) + " to " +
                       std::to_string(base + image::kSignonLastOffset) + ", within " +
                       std::to_string(first) + "-" + std::to_string(last) + " (0x" +
                       HexText(first, 4) + "-0x" + HexText(last, 4) + ")";
  if (with_image) {
    std::size_t at = base + image::SignonOffset(loaded.image, profile->signon);
    signon += "; at " + std::to_string(at) + " (0x" + HexText(at, 4) + ")";
  }
  out.Line(signon);
  return Finish(run, out.Flush(), exit_codes::kSuccess);
}

}  // namespace command
