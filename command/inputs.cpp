#include "command/inputs.h"

#include <algorithm>
#include <string>

#include "platform/process/exit_codes.h"
#include "profiles/releases.h"

namespace command {

namespace files = platform::files;
namespace exit_codes = platform::exit_codes;

int OpenInput(const Run& run, std::string_view name, files::InputFile& file) {
  if (run.parmdump_rules) return files::OpenRead(name, file, files::NameRules::kDos);
  if (name == kStandardInputName) return files::OpenStandardInput(file);
  return files::OpenRead(name, file, files::NameRules::kLinux);
}

std::string_view ShownName(const Run& run, std::string_view name) {
  return name == kStandardInputName && !run.parmdump_rules ? "standard input" : name;
}

namespace {

// Reads a record file on to its end, from the first piece already read.
void ReadRecords(Run& run, std::string_view shown, std::span<const std::uint8_t> first,
                 LoadedFile& file) {
  image::RecordReader reader(file.format, file.bytes, file.given);
  bool taken = reader.Feed(first);
  std::array<std::uint8_t, 16384> piece;
  while (taken) {
    std::size_t got = 0;
    if (int error = files::ReadBytes(run.input, piece.data(), piece.size(), got); error != 0) {
      files::Release(run.input);
      RefuseFile(run, shown, error, exit_codes::kNoInput, FileStep::kRead);
    }
    if (got == 0) break;
    taken = reader.Feed({piece.data(), got});
  }
  files::Release(run.input);
  if (!taken || !reader.Finish()) {
    Say(run, shown, ":", std::to_string(reader.fault_line()), ": ", reader.reason());
    End(exit_codes::kDataError);
  }
  file.size = reader.end() > image::kBankSize ? image::kEpromSize : image::kBankSize;
  file.not_given = 0;
  for (std::size_t i = 0; i < file.size; ++i) {
    if (!file.given[i]) ++file.not_given;
  }
}

}  // namespace

void LoadFile(Run& run, std::string_view name, LoadedFile& file) {
  std::string_view shown = ShownName(run, name);
  if (int error = OpenInput(run, name, run.input); error != 0) {
    RefuseFile(run, shown, error, exit_codes::kNoInput);
  }
  // One byte more than a 27C512 holds tells a file of two banks from a
  // longer one, which the patchers read as its first 32768 bytes.
  static_assert(image::kEpromSize % 2 == 0);
  std::array<std::uint8_t, image::kEpromSize + 1> first;
  std::size_t got = 0;
  if (int error = files::ReadBytes(run.input, first.data(), first.size(), got); error != 0) {
    files::Release(run.input);
    RefuseFile(run, shown, error, exit_codes::kNoInput, FileStep::kRead);
  }
  file.format = image::FormatOfContent({first.data(), std::min<std::size_t>(got, 600)});
  if (file.format != image::RecordFormat::kBinary) {
    ReadRecords(run, shown, {first.data(), got}, file);
    return;
  }
  if (int error = files::Close(run.input); error != 0) {
    files::Release(run.input);
    RefuseFile(run, shown, error, exit_codes::kNoInput, FileStep::kRead);
  }
  file.size = got == image::kEpromSize ? image::kEpromSize : image::kBankSize;
  std::copy_n(first.begin(), std::min(got, file.size), file.bytes.begin());
  if (got < file.size) {
    std::fill(file.bytes.begin() + static_cast<long>(got),
              file.bytes.begin() + static_cast<long>(file.size), image::kPastEndByte);
  }
  file.given.reset();
  for (std::size_t i = 0; i < file.size; ++i) file.given[i] = true;
  file.not_given = 0;
}

const profiles::FirmwareProfile* ReleaseOf(const image::FirmwareImage& image, bool& both) {
  const profiles::FirmwareProfile* found = nullptr;
  both = false;
  for (const profiles::FirmwareProfile* profile : profiles::kReleases) {
    if (!image::HasSignon(image, profile->signon)) continue;
    if (found != nullptr) both = true;
    found = profile;
  }
  return both ? nullptr : found;
}

void BankImage(const LoadedFile& file, int bank, image::FirmwareImage& image) {
  std::size_t start = bank <= 0 ? 0 : image::kBankSize * static_cast<std::size_t>(bank);
  std::copy_n(file.bytes.begin() + static_cast<long>(start), image::kImageSize, image.begin());
}

void PutBank(const image::FirmwareImage& image, int bank, LoadedFile& file) {
  std::size_t start = bank <= 0 ? 0 : image::kBankSize * static_cast<std::size_t>(bank);
  std::copy(image.begin(), image.end(), file.bytes.begin() + static_cast<long>(start));
}

void TakeImage(Run& run, std::string_view name, const LoadedFile& file, int bank,
               LoadedImage& loaded) {
  std::string_view shown = ShownName(run, name);
  if (file.banks() == 2 && bank == kNoBank) {
    Say(run, shown,
        ": holds two images (a 27C512 of 65536 bytes): choose one with --bank 0 (0000-7FFF) or "
        "--bank 1 (8000-FFFF)");
    End(exit_codes::kUsage);
  }
  if (bank >= static_cast<int>(file.banks())) {
    Say(run, shown, ": holds one image of 32768 bytes, no bank ", std::to_string(bank));
    End(exit_codes::kUsage);
  }
  BankImage(file, bank, loaded.image);
  bool both = false;
  loaded.profile = ReleaseOf(loaded.image, both);
  std::string where = file.banks() == 2 ? " (bank " + std::to_string(bank) + ")" : "";
  if (both) {
    Say(run, shown, where, ": holds the signons of both releases; which one it is cannot be told");
    End(exit_codes::kDataError);
  }
  if (loaded.profile == nullptr) {
    Say(run, shown, where,
        ": no signon of a known release (1.22i, 1.22e) between offsets 19001 and 25000");
    End(exit_codes::kDataError);
  }
}

void LoadImage(Run& run, std::string_view name, LoadedImage& loaded, int bank) {
  if (!run.parmdump_rules) {
    LoadedFile file;
    LoadFile(run, name, file);
    TakeImage(run, name, file, bank, loaded);
    return;
  }
  // parmdump reads its images as the patchers do: the first 32768 bytes of
  // any file.
  if (int error = OpenInput(run, name, run.input); error != 0) {
    RefuseFile(run, name, error, exit_codes::kNoInput);
  }
  if (image::IoResult failed = image::ReadImage(run.input, loaded.image)) {
    files::Release(run.input);
    RefuseFile(run, name, failed->error, exit_codes::kNoInput, FileStep::kRead);
  }
  files::Release(run.input);
  LoadedFile whole;
  std::copy(loaded.image.begin(), loaded.image.end(), whole.bytes.begin());
  TakeImage(run, name, whole, 0, loaded);
}

bool IsRecordFile(files::InputFile& file, int& error) {
  platform::FixedText<files::kLineCapacity> first;
  error = files::PeekLine(file, first);
  if (error != 0) return false;
  std::string_view text = first.view();
  return image::FormatOfContent({reinterpret_cast<const std::uint8_t*>(text.data()),
                                 text.size()}) != image::RecordFormat::kBinary;
}

}  // namespace command
