// parmpatch show [--json [--password]] [--bank 0|1] IMAGE...: the settings
// of each image, as the summary of interactive mode shows them with the
// checksums a programmer shows, or as JSON; of several images one table, a
// column per image.
#include "command/show.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command/dump.h"
#include "command/formats.h"
#include "command/inputs.h"
#include "command/json.h"
#include "command/operations.h"
#include "command/output.h"
#include "patchfile/reader.h"
#include "patchfile/summary.h"
#include "platform/console/console.h"
#include "platform/io/io.h"
#include "platform/process/exit_codes.h"
#include "platform/terminal/terminal.h"
#include "platform/text/ascii.h"

namespace command {

namespace exit_codes = platform::exit_codes;

namespace {

// The screen of interactive mode at its second question, drawn in a screen
// model and written out as text lines.
void WriteSummary(const LoadedImage& loaded, output::Output& out) {
  namespace console = platform::console;
  const profiles::FirmwareProfile& profile = *loaded.profile;
  image::Settings settings = dump::SettingsAfterOwnDump(loaded.image, profile);
  console::Prepare(console::Output::kModelOnly);
  console::HighIntensity();
  (void)console::Write(profile.banner);
  (void)console::EndLine();
  console::NormalIntensity();
  (void)patchfile::ShowSummary(settings, profile);
  const platform::Screen& screen = console::Model();
  for (int line = 1; line < screen.line; ++line) {
    platform::FixedText<platform::kMaxScreenColumns> text;
    for (int column = 0; column < screen.columns; ++column) {
      text.Append(platform::terminal::Glyph(screen.rows[line - 1][column].character));
    }
    out.Line(platform::TrimmedRight(text.view()));
  }
}

struct Checksums {
  std::string sum;  // the 16-bit byte sum, 4 hex digits
  std::string crc;  // CRC-32, 8 hex digits
};

Checksums ChecksumsOf(std::span<const std::uint8_t> bytes) {
  return {HexText(image::ByteSum(bytes), 4), HexText(image::Crc32(bytes), 8)};
}

std::string ChecksumLine(std::string_view what, const Checksums& sums) {
  return std::string(what) + ": byte sum " + sums.sum + ", CRC-32 " + sums.crc;
}

// One image to show: a file of one image, or one bank of a file of two.
struct Shown {
  std::string file;  // the file's name as ShownName shows it
  std::string name;  // as the table heads its column
  int bank = kNoBank;
  LoadedImage loaded;
  Checksums sums;
  std::size_t not_given = 0;  // of the bank: bytes no record gave
  // Of a file of two banks: the whole file's.
  Checksums file_sums;
  std::size_t file_not_given = 0;
};

// The images of the file: the bank asked for, or every bank of the file.
// A bank of a file of two that holds no known release is shown without
// settings (its profile nullptr); a file of one image must be one.
void AddImages(Run& run, const std::string& name, int bank, std::vector<Shown>& shown) {
  auto file = std::make_unique_for_overwrite<LoadedFile>();
  LoadFile(run, name, *file);
  int first = bank;
  int last = bank;
  if (bank == kNoBank) {
    first = 0;
    last = static_cast<int>(file->banks()) - 1;
  }
  for (int b = first; b <= last; ++b) {
    Shown one;
    one.file = ShownName(run, name);
    one.name = one.file;
    if (file->banks() == 2) {
      one.bank = b;
      one.name += ':';
      one.name += std::to_string(b);
    }
    if (file->banks() == 2 && bank == kNoBank) {
      one.loaded.image = file->bank(b);
      bool both = false;
      one.loaded.profile = ReleaseOfSignon(one.loaded.image, both);
      if (both) one.loaded.profile = nullptr;
    } else {
      TakeImage(run, name, *file, b, one.loaded);
    }
    one.sums = ChecksumsOf(file->bank(b));
    one.not_given = NotGivenInBank(*file, b);
    if (file->banks() == 2) {
      one.file_sums = ChecksumsOf(file->view());
      one.file_not_given = file->not_given;
    }
    shown.push_back(std::move(one));
  }
}

std::string NotGivenLine(std::size_t count) {
  return "Bytes no record gives: " + std::to_string(count) + ", read as FF (the erased EPROM)";
}

nlohmann::ordered_json ImageObject(const Shown& one, bool with_password) {
  nlohmann::ordered_json object;
  object["file"] = one.file;
  if (one.bank != kNoBank) object["bank"] = one.bank;
  if (one.loaded.profile == nullptr) {
    object["release"] = nullptr;
  } else {
    object.update(SettingsObject(one.loaded.image, *one.loaded.profile, with_password));
  }
  object["byte_sum"] = one.sums.sum;
  object["crc32"] = one.sums.crc;
  object["bytes_not_given"] = one.not_given;
  return object;
}

// The value of a setting as the table shows it: a text as it is, a number in
// decimal, nothing for a setting the image's release has not.
std::string Cell(const nlohmann::ordered_json& object, const std::string& key) {
  if (!object.contains(key) || object[key].is_null()) return "-";
  if (object[key].is_string()) {
    // A line break of CMDT as its line writes it.
    std::string text = object[key].get<std::string>();
    std::replace(text.begin(), text.end(), '\r', '\\');
    return text;
  }
  return object[key].dump();
}

void WriteTable(const std::vector<Shown>& shown, output::Output& out) {
  std::vector<nlohmann::ordered_json> objects;
  for (const Shown& one : shown) objects.push_back(ImageObject(one, false));
  // The rows: every keyword either release knows, then the parameters.
  std::vector<std::pair<std::string, std::string>> rows{{"release", "release"}};
  for (const patchfile::Keyword& keyword : patchfile::kKeywords) {
    if (keyword.form == patchfile::ValueForm::kPassword) continue;
    rows.emplace_back(std::string(keyword.word), std::string(keyword.word));
  }
  for (int n = 1; n <= image::kParamCount; ++n) {
    std::string key(patchfile::ParamKeyword(n).view());
    rows.emplace_back(key, key + " " + std::string(image::Layout(n).name));
  }
  rows.emplace_back("byte_sum", "byte sum");
  rows.emplace_back("crc32", "CRC-32");
  rows.emplace_back("bytes_not_given", "not given");

  std::size_t label_width = 0;
  for (const auto& row : rows) label_width = std::max(label_width, row.second.size());
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < shown.size(); ++c) {
    std::size_t width = shown[c].name.size();
    for (const auto& row : rows) width = std::max(width, Cell(objects[c], row.first).size());
    widths.push_back(width);
  }
  auto line = [&](std::string_view mark, std::string_view label,
                  const std::vector<std::string>& cells) {
    std::string text(mark);
    text += label;
    text.resize(2 + label_width, ' ');
    for (std::size_t c = 0; c < cells.size(); ++c) {
      text += "  " + cells[c];
      if (c + 1 < cells.size()) text.resize(text.size() + widths[c] - cells[c].size(), ' ');
    }
    out.Line(text);
  };
  std::vector<std::string> heads;
  for (const Shown& one : shown) heads.push_back(one.name);
  line("  ", "", heads);
  for (const auto& row : rows) {
    std::vector<std::string> cells;
    for (const auto& object : objects) cells.push_back(Cell(object, row.first));
    bool differ = std::any_of(cells.begin(), cells.end(),
                              [&](const std::string& cell) { return cell != cells.front(); });
    // A row whose values differ is marked, so that the eye finds it.
    line(differ ? "* " : "  ", row.second, cells);
  }
}

}  // namespace

int ShowImages(Run& run, const ShowOptions& options) {
  if (options.with_password && !options.json) {
    Say(run, "--password goes with --json: the summary shows the password as asterisks");
    return exit_codes::kUsage;
  }
  if (std::count(options.images.begin(), options.images.end(), kStandardInputName) > 1) {
    Say(run, "standard input can be only one of the images");
    return exit_codes::kUsage;
  }
  std::vector<Shown> shown;
  for (const std::string& name : options.images) {
    AddImages(run, name, options.bank, shown);
  }
  output::Output out(platform::io::kStandardOutput);
  if (options.images.size() > 1) {
    if (options.json) {
      nlohmann::ordered_json all = nlohmann::ordered_json::array();
      for (const Shown& one : shown) all.push_back(ImageObject(one, options.with_password));
      out.Write(all.dump(2) + "\n");
    } else {
      WriteTable(shown, out);
    }
    return Finish(run, out.Flush(), exit_codes::kSuccess);
  }
  if (shown.size() == 1 && shown.front().bank == kNoBank) {
    const Shown& one = shown.front();
    if (options.json) {
      out.Write(ImageObject(one, options.with_password).dump(2) + "\n");
    } else {
      WriteSummary(one.loaded, out);
      out.Line("");
      out.Line(ChecksumLine("Checksums", one.sums));
      if (one.not_given > 0) out.Line(NotGivenLine(one.not_given));
    }
    return Finish(run, out.Flush(), exit_codes::kSuccess);
  }
  // One file of two banks: each bank, then the whole file.
  const Checksums& whole = shown.front().file_sums;
  std::size_t not_given = shown.front().file_not_given;
  if (shown.size() == 1) {
    // --bank: the bank's checksums and the file's.
    const Shown& one = shown.front();
    if (options.json) {
      nlohmann::ordered_json object = ImageObject(one, options.with_password);
      object["file_byte_sum"] = whole.sum;
      object["file_crc32"] = whole.crc;
      out.Write(object.dump(2) + "\n");
    } else {
      WriteSummary(one.loaded, out);
      out.Line("");
      out.Line(ChecksumLine("Checksums of bank " + std::to_string(one.bank), one.sums));
      if (one.not_given > 0) out.Line(NotGivenLine(one.not_given));
      out.Line(ChecksumLine("Checksums of the file", whole));
    }
    return Finish(run, out.Flush(), exit_codes::kSuccess);
  }
  if (options.json) {
    nlohmann::ordered_json object;
    object["file"] = ShownName(run, options.images.front());
    object["banks"] = nlohmann::ordered_json::array();
    for (const Shown& one : shown) {
      nlohmann::ordered_json bank = ImageObject(one, options.with_password);
      bank.erase("file");
      object["banks"].push_back(bank);
    }
    object["byte_sum"] = whole.sum;
    object["crc32"] = whole.crc;
    object["bytes_not_given"] = not_given;
    out.Write(object.dump(2) + "\n");
    return Finish(run, out.Flush(), exit_codes::kSuccess);
  }
  for (const Shown& one : shown) {
    std::string head = "Bank " + std::to_string(one.bank) +
                       (one.bank == 0 ? " (0000-7FFF)" : " (8000-FFFF)") + ": ";
    if (one.loaded.profile == nullptr) {
      out.Line(head + std::string(kNoKnownSignon));
    } else {
      out.Line(head + "release " + std::string(one.loaded.profile->release));
      WriteSummary(one.loaded, out);
    }
    out.Line(ChecksumLine("Checksums of bank " + std::to_string(one.bank), one.sums));
    if (one.not_given > 0) out.Line(NotGivenLine(one.not_given));
    out.Line("");
  }
  out.Line(ChecksumLine("Checksums of the file", whole));
  if (not_given > 0) out.Line(NotGivenLine(not_given));
  return Finish(run, out.Flush(), exit_codes::kSuccess);
}

int ShowImage(Run& run, std::string_view image_name, ShowForm form, bool with_password) {
  LoadedImage loaded;
  LoadImage(run, image_name, loaded);
  output::Output out(platform::io::kStandardOutput);
  if (form == ShowForm::kJson) {
    out.Write(SettingsJson(loaded.image, *loaded.profile, with_password));
  } else {
    WriteSummary(loaded, out);
  }
  return Finish(run, out.Flush(), exit_codes::kSuccess);
}

}  // namespace command
