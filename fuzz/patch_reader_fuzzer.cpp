// A whole patch control file, read by the real program from a real file:
// automatic mode with the one pair (P.TXT, OUT).
//
// Either the run ends with exit 0 and OUT.bin is the example image with only
// the bytes that settings own changed, every one of them in its stored form
// and every parameter within its limits; or it ends with exactly one error
// block, the exit code of one error from 4 to 7, and nothing saved.
//
// The same file read past its faulty lines, as parmpatch apply reads it,
// finds a fault exactly when the patcher does, the patcher's first; gives
// each a reason in printable characters; and, started from the image's own
// settings, gives the patcher's image but where SSID, ZIEL and DIGI keep the
// image's bytes because no line set them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/harness.h"
#include "image/settings.h"
#include "patchfile/reader.h"
#include "platform/files/files.h"

namespace {

using fuzzing::Require;

constexpr std::string_view kMessages[] = {
    "number after 'PA'is wrong",
    "something wrong with the value after '='",
    "value out of range",
    "in Patch-File",
};

bool IsSsidCharacter(std::uint8_t byte) {
  return byte >= 96 && byte <= 126 && byte % 2 == 0;
}

bool Changed(const std::vector<std::uint8_t>& out, std::size_t offset, std::size_t count) {
  const image::FirmwareImage& in = fuzzing::ExampleImage();
  for (std::size_t i = offset; i < offset + count; ++i) {
    if (out[i] != in[i]) return true;
  }
  return false;
}

// A call sign setting: six characters without lower-case letters, then the
// SSID character.
void CheckRouteCall(const std::vector<std::uint8_t>& out, std::size_t offset) {
  for (std::size_t i = 0; i < 6; ++i) {
    Require(!(out[offset + i] >= 'a' && out[offset + i] <= 'z'), "ZIEL and DIGI are upper case");
  }
  Require(IsSsidCharacter(out[offset + 6]), "ZIEL and DIGI end in an SSID character");
}

void CheckSavedImage(const std::vector<std::uint8_t>& out) {
  const image::FirmwareImage& in = fuzzing::ExampleImage();
  const expected::Release& release = fuzzing::ThisRelease();
  Require(out.size() == image::kImageSize, "the saved image has 32768 bytes");
  for (std::size_t i = 0; i < image::kImageSize; ++i) {
    Require(out[i] == in[i] || fuzzing::OwnedBytes()[i], "only bytes that settings own change");
  }
  for (std::size_t n = 0; n < expected::kParameters.size(); ++n) {
    const expected::Parameter& parameter = expected::kParameters[n];
    unsigned value = out[parameter.offset];
    if (n != 32) value |= static_cast<unsigned>(out[parameter.offset + 1]) << 8;
    Require(value >= parameter.min && value <= parameter.max,
            "every saved parameter is within limits");
    Require(fuzzing::LastSettings().value(static_cast<int>(n) + 1) == value,
            "the table holds what was saved");
  }
  Require(IsSsidCharacter(out[expected::kSsid]), "the SSID byte is an SSID character");
  if (Changed(out, expected::kPwrd, 80)) {
    for (std::size_t i = 0; i < 80; ++i) {
      Require(out[expected::kPwrd + i] != ' ', "a stored password holds no blank");
    }
  }
  if (Changed(out, release.ctxt, 22)) {
    bool formed = false;
    for (std::size_t k = 0; k <= 20 && !formed; ++k) {
      formed = out[release.ctxt + k] == ' ' && out[release.ctxt + k + 1] == 0;
      for (std::size_t i = k + 2; i < 22 && formed; ++i) formed = out[release.ctxt + i] == ' ';
    }
    Require(formed, "CTXT is its text, a blank, a zero byte and blanks");
  }
  if (Changed(out, release.qtxt, 21)) {
    bool formed = false;
    for (std::size_t k = 0; k <= 20 && !formed; ++k) {
      formed = out[release.qtxt + k] == 0;
      for (std::size_t i = k + 1; i < 21 && formed; ++i) formed = out[release.qtxt + i] == ' ';
    }
    Require(formed, "QTXT is its text, a zero byte and blanks");
  }
  if (Changed(out, release.cmdt, 81)) {
    Require(out[release.cmdt + 80] == 0, "CMDT ends in a zero byte");
    for (std::size_t i = 0; i < 81; ++i) {
      Require(out[release.cmdt + i] != '\\', "CMDT holds no backslash");
    }
  }
  if (release.routes) {
    CheckRouteCall(out, release.ziel);
    CheckRouteCall(out, release.digi);
  }
}

struct EveryLine {
  std::optional<image::ErrorCode> first_fault;
  int faults = 0;
  bool ssid_set = false;
  bool ziel_set = false;
  bool digi_set = false;
  image::FirmwareImage image{};  // the example image with the settings applied
};

// Reads P.TXT past every faulty line, from the given start settings.
EveryLine ReadEveryLine(const image::Settings& start) {
  namespace files = platform::files;
  const profiles::FirmwareProfile& profile = fuzzing::ThisProfile();
  EveryLine result;
  static files::InputFile file;
  Require(files::OpenRead("P.TXT", file) == 0, "P.TXT opens");
  image::Settings settings = start;
  patchfile::WalkOutcome walked =
      patchfile::WalkPatchFile(file, settings, profile, [&](const patchfile::WalkedLine& line) {
        if (line.effect.keyword != nullptr && !line.effect.fault) {
          result.ssid_set |= line.effect.keyword->setting == patchfile::Setting::kSsid;
          result.ziel_set |= line.effect.keyword->setting == patchfile::Setting::kZiel;
          result.digi_set |= line.effect.keyword->setting == patchfile::Setting::kDigi;
        }
        if (!line.effect.fault) return patchfile::AfterLine::kGoOn;
        if (!result.first_fault) result.first_fault = line.effect.fault;
        ++result.faults;
        patchfile::FaultText reason =
            patchfile::FaultReason(line.line, *line.effect.fault, profile);
        Require(!reason.empty(), "every fault has a reason");
        for (char c : reason.view()) {
          Require(c >= 32 && c < 127, "a reason holds printable characters only");
        }
        return patchfile::AfterLine::kGoOn;
      });
  Require(!walked.io_failure && !walked.stopped, "the walk reads the file to its end");
  result.image = fuzzing::ExampleImage();
  image::ApplySettings(settings, profile, result.image);
  return result;
}

// Apply's image is the patcher's, but where the image keeps its own bytes.
void CheckImageSettings(const std::vector<std::uint8_t>& patched, const EveryLine& read) {
  const image::FirmwareImage& example = fuzzing::ExampleImage();
  const expected::Release& release = fuzzing::ThisRelease();
  auto kept = [&](std::size_t offset, std::size_t width, bool set) {
    for (std::size_t i = offset; i < offset + width; ++i) {
      Require(read.image[i] == (set ? patched[i] : example[i]),
              "SSID, ZIEL and DIGI keep the image's bytes until a line sets them");
    }
  };
  kept(expected::kSsid, 1, read.ssid_set);
  if (release.routes) {
    kept(release.ziel, 7, read.ziel_set);
    kept(release.digi, 7, read.digi_set);
  }
  for (std::size_t i = 0; i < image::kImageSize; ++i) {
    bool route = release.routes && ((i >= release.ziel && i < release.ziel + 7) ||
                                    (i >= release.digi && i < release.digi + 7));
    if (i == expected::kSsid || route) continue;
    Require(read.image[i] == patched[i], "every other byte is the patcher's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::EnterWorkDirectory();
  const image::FirmwareImage& example = fuzzing::ExampleImage();
  const std::string image_name(fuzzing::ThisRelease().image_name);
  static bool image_written = false;
  if (!image_written) fuzzing::WriteWholeFile(image_name.c_str(), example.data(), example.size());
  image_written = true;
  fuzzing::WriteWholeFile("P.TXT", data, size);
  fuzzing::RemoveFile("OUT.bin");

  int exit_code = fuzzing::RunProgram({"P.TXT", "OUT"});
  std::vector<std::string> screen = fuzzing::Transcript();
  auto first_block = std::find_if(screen.begin(), screen.end(), [](const std::string& line) {
    return line.starts_with("Error detected ");
  });
  std::vector<std::uint8_t> out;
  bool saved = fuzzing::ReadWholeFile("OUT.bin", out);

  const profiles::FirmwareProfile& profile = fuzzing::ThisProfile();
  EveryLine from_start = ReadEveryLine(image::StartSettings(example, profile));
  if (exit_code == 0) {
    Require(saved, "a run that ends with 0 has saved the image");
    Require(first_block == screen.end(), "a good run shows no error block");
    CheckSavedImage(out);
    Require(from_start.faults == 0, "a file the patcher takes has no faulty line");
    Require(std::equal(out.begin(), out.end(), from_start.image.begin()),
            "read past faults from the patcher's start, the lines give the patcher's image");
    CheckImageSettings(out, ReadEveryLine(image::ImageSettings(example, profile)));
    return 0;
  }
  Require(from_start.first_fault.has_value() &&
              image::Describe(*from_start.first_fault).exit_code == exit_code,
          "the first faulty line read past faults is the patcher's");
  Require(exit_code >= 52 && exit_code <= 55,
          "a faulty file ends with one of the exit codes 52-55");
  // The faulty line is shown after the block's first line, so that whatever
  // it holds cannot come before it.
  std::string block_line =
      "Error detected " + std::string(kMessages[exit_code - 52]) + " in the following line:";
  Require(first_block != screen.end() && *first_block == block_line,
          "the error block shows the message of its own error code");
  Require(screen.back() == "Program haltet", "the block ends the run");
  Require(!saved, "nothing is saved after an error");
  std::vector<std::string> expected{image_name, "P.TXT"};
  Require(fuzzing::DirectoryEntries() == expected, "no temporary file is left behind");
  return 0;
}
