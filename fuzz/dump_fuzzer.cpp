// Any bytes as the firmware image (with this release's signon put into its
// window): the dump is a patch control file that the reader takes without a
// fault, and applied to the image it gives the image back, byte for byte,
// except where the dump says that the patchers write a start value because no
// line can express the image's (the SSID byte, ZIEL and DIGI).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "command/dump.h"
#include "fuzz/harness.h"
#include "image/settings.h"
#include "patchfile/reader.h"

namespace {

using fuzzing::Require;

bool Says(const dump::DumpText& dump, std::string_view start) {
  for (std::size_t i = 0; i < dump.count; ++i) {
    if (dump.lines[i].view().starts_with(start)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const profiles::FirmwareProfile& profile = fuzzing::ThisProfile();
  const expected::Release& release = fuzzing::ThisRelease();
  image::FirmwareImage image;
  image.fill(image::kPastEndByte);
  std::copy(data, data + std::min(size, image.size()), image.begin());
  std::copy(release.signon.begin(), release.signon.end(), image.begin() + 21000);

  dump::DumpText dump = dump::DumpSettings(image, profile, "IMAGE", true, "");
  image::Settings settings = image::StartSettings(image, profile);
  for (std::size_t i = 0; i < dump.count; ++i) {
    std::string_view text = dump.lines[i].view();
    Require(text.find_first_of(std::string_view("\r\n\x1a", 3)) == std::string_view::npos,
            "no dump line holds a line end or a Ctrl-Z");
    patchfile::Line line(text);
    if (patchfile::IsSkipped(line)) {
      Require(text.starts_with("; "), "every skipped line of the dump is a comment");
      continue;
    }
    Require(text.size() <= patchfile::Line::kCapacity, "a setting's line is read whole");
    Require(!patchfile::ExamineLine(line, settings, profile).fault,
            "the reader takes every line of the dump");
  }
  image::FirmwareImage patched = image;
  image::ApplySettings(settings, profile, patched);

  image::FirmwareImage want = image;
  if (Says(dump, "; SSID left out")) want[expected::kSsid] = '`';
  if (release.routes) {
    if (Says(dump, "; ZIEL left out")) std::copy_n("ZIEL4 `", 7, want.begin() + release.ziel);
    if (Says(dump, "; DIGI left out")) std::copy_n("DIGI1 `", 7, want.begin() + release.digi);
  }
  Require(patched == want, "the dump applied to its image gives the image back");
  std::uint8_t ssid = image[expected::kSsid];
  Require(Says(dump, "; SSID left out") == !(ssid >= 96 && ssid <= 126 && ssid % 2 == 0),
          "exactly the SSID bytes that are no SSID character are left out");
  return 0;
}
