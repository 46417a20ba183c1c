#include "command/inputs.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/process/exit_codes.h"
#include "profiles/releases.h"

namespace command {

namespace files = platform::files;
namespace exit_codes = platform::exit_codes;

int OpenInput(const Run& run, std::string_view name, files::InputFile& file) {
  // Tested first, so that under parmdump's rules "-" is passed on as an ordinary name.
  if (run.parmdump_rules) return files::OpenRead(name, file, files::NameRules::kDos);
  if (name == kStandardInputName) return files::OpenStandardInput(file);
  return files::OpenRead(name, file, files::NameRules::kLinux);
}

std::string ShownName(const Run& run, std::string_view name) {
  return name == kStandardInputName && !run.parmdump_rules ? "standard input" : QuotedName(name);
}

void RefuseRead(Run& run, std::string_view shown, int error) {
  files::Release(run.input);
  RefuseFile(run, shown, error, exit_codes::kNoInput, FileStep::kRead);
}

namespace {

// The bytes of a file's start that tell its format.
constexpr std::size_t kFormatTold = 600;

constexpr bool NoSignonHoldsThePaddingByte() {
  for (const profiles::FirmwareProfile* profile : profiles::kReleases) {
    if (profile->signon.find(static_cast<char>(image::kPastEndByte)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}
static_assert(NoSignonHoldsThePaddingByte());

// Reads a record file on to its end, from the first piece already read (in
// the file's images, which the records' bytes then replace).
void ReadRecords(Run& run, std::string_view shown, std::span<const std::uint8_t> first,
                 LoadedFile& file) {
  auto bytes = std::make_unique_for_overwrite<image::EpromBuffer>();
  file.given = std::make_unique<image::GivenBytes>();
  image::RecordReader reader(file.format, *bytes, *file.given);
  bool taken = reader.Feed(first);
  // Off the stack, as the first piece was: the frames of a binary's reading
  // stay near its top.
  constexpr std::size_t kPiece = 16384;
  auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
  while (taken) {
    std::size_t got = 0;
    if (int error = files::ReadBytes(run.input, piece.get(), kPiece, got); error != 0) {
      RefuseRead(run, shown, error);
    }
    if (got == 0) break;
    file.file_size += got;
    taken = reader.Feed({piece.get(), got});
  }
  files::Release(run.input);
  if (!taken || !reader.Finish()) {
    Say(run, shown, ":", std::to_string(reader.fault_line()), ": ", reader.reason());
    End(exit_codes::kDataError);
  }
  file.size = reader.end() > image::kBankSize ? image::kEpromSize : image::kBankSize;
  std::copy_n(bytes->begin(), file.size, file.bytes());
  file.not_given = 0;
  for (std::size_t i = 0; i < file.size; ++i) {
    if (!(*file.given)[i]) ++file.not_given;
  }
}

// Says why an image of another size than 32768 bytes is read as the
// patchers read it, or (other_size) refused.
void SayOtherSize(const Run& run, std::string_view shown, std::uint64_t file_size,
                  OtherSize other_size) {
  platform::FixedText<160> size;
  size.AppendDecimal(static_cast<unsigned>(file_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : file_size));
  size.Append(" bytes, not the 32768 of a firmware image; ");
  std::string_view as_patchers =
      file_size < image::kImageSize ? "padded with the byte 26" : "its first 32768 bytes";
  if (other_size == OtherSize::kNote) {
    Say(run, shown, ": ", size.view(), "read as the patchers read it, ", as_patchers);
    return;
  }
  Say(run, shown, ": ", size.view(), "--lax reads it as the patchers do, ", as_patchers);
  End(exit_codes::kDataError);
}

// The release whose signon the image holds (where names its bank of a file
// of two). Ends the run with 65 when it holds none, or the signons of both.
const profiles::FirmwareProfile& TellRelease(const Run& run, std::string_view shown,
                                             std::string_view where,
                                             const image::FirmwareImage& image) {
  bool both_releases = false;
  const profiles::FirmwareProfile* profile = ReleaseOfSignon(image, both_releases);
  if (both_releases) {
    Say(run, shown, where, ": holds the signons of both releases; which one it is cannot be told");
    End(exit_codes::kDataError);
  }
  if (profile == nullptr) {
    Say(run, shown, where, ": ", kNoKnownSignon);
    End(exit_codes::kDataError);
  }
  return *profile;
}

}  // namespace

const profiles::FirmwareProfile* ReleaseOfSignon(const image::FirmwareImage& image,
                                                 bool& both_releases) {
  const profiles::FirmwareProfile* found = nullptr;
  both_releases = false;
  for (const profiles::FirmwareProfile* profile : profiles::kReleases) {
    if (!image::HasSignon(image, profile->signon)) continue;
    both_releases = found != nullptr;
    found = profile;
  }
  return found;
}

bool ImageSizeFits(std::uint64_t file_size) {
  return file_size == image::kImageSize;
}

void LoadFile(Run& run, std::string_view name, LoadedFile& file) {
  std::string shown = ShownName(run, name);
  if (int error = OpenInput(run, name, run.input); error != 0) {
    RefuseFile(run, shown, error, exit_codes::kNoInput);
  }
  file.identity = files::IdentityOf(run.input);
  // The bytes go straight into the images; their start tells the format.
  std::uint8_t* bytes = file.bytes();
  std::size_t got = 0;
  if (int error = files::ReadBytes(run.input, bytes, sizeof file.images, got); error != 0) {
    RefuseRead(run, shown, error);
  }
  file.file_size = got;
  file.given.reset();
  file.format = image::FormatOfContent({bytes, got < kFormatTold ? got : kFormatTold});
  if (file.format != image::RecordFormat::kBinary) {
    ReadRecords(run, shown, {bytes, got}, file);
    return;
  }
  // A file longer than a 27C512 is read as its first 32768 bytes; the rest
  // is only counted.
  std::uint8_t rest[4096];
  for (std::size_t more = got == sizeof file.images ? 1 : 0; more != 0;) {
    if (int error = files::ReadBytes(run.input, rest, sizeof rest, more); error != 0) {
      RefuseRead(run, shown, error);
    }
    file.file_size += more;
  }
  if (int error = files::Close(run.input); error != 0) {
    RefuseRead(run, shown, error);
  }
  file.size = file.file_size == image::kEpromSize ? image::kEpromSize : image::kBankSize;
  if (got < file.size) std::fill(bytes + got, bytes + file.size, image::kPastEndByte);
  file.not_given = 0;
}

std::size_t BankStart(int bank) {
  return bank <= 0 ? 0 : image::kBankSize * static_cast<std::size_t>(bank);
}

std::size_t NotGivenInBank(const LoadedFile& file, int bank) {
  if (file.given == nullptr) return 0;
  std::size_t start = BankStart(bank);
  std::size_t count = 0;
  for (std::size_t i = start; i < start + image::kBankSize; ++i) {
    if (!(*file.given)[i]) ++count;
  }
  return count;
}

void TakeImage(Run& run, std::string_view name, const LoadedFile& file, int bank,
               LoadedImage& loaded, OtherSize other_size) {
  loaded.profile = &CheckBank(run, name, file, bank, other_size);
  loaded.image = file.bank(bank);
  loaded.identity = file.identity;
}

const profiles::FirmwareProfile& CheckBank(Run& run, std::string_view name, const LoadedFile& file,
                                           int bank, OtherSize other_size) {
  std::string shown = ShownName(run, name);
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
  const profiles::FirmwareProfile& profile = TellRelease(
      run, shown, file.banks() == 2 ? " (bank " + std::to_string(bank) + ")" : "", file.bank(bank));
  // A raw binary is one image of 32768 bytes or a 27C512 of two; records
  // give what they give.
  bool fits = file.format != image::RecordFormat::kBinary || file.banks() == 2 ||
              ImageSizeFits(file.file_size);
  if (!fits && other_size != OtherSize::kTake) SayOtherSize(run, shown, file.file_size, other_size);
  return profile;
}

namespace {

// parmdump's reading of an image, as the patchers read it: the first 32768
// bytes of any file.
const profiles::FirmwareProfile& ReadAsThePatchersDo(Run& run, std::string_view name,
                                                     image::FirmwareImage& image,
                                                     files::FileIdentity& identity) {
  std::string shown = ShownName(run, name);
  if (int error = OpenInput(run, name, run.input); error != 0) {
    RefuseFile(run, shown, error, exit_codes::kNoInput);
  }
  identity = files::IdentityOf(run.input);
  if (image::IoResult failed = image::ReadImage(run.input, image)) {
    RefuseRead(run, shown, failed->error);
  }
  return TellRelease(run, shown, "", image);
}

}  // namespace

void LoadImage(Run& run, std::string_view name, LoadedImage& loaded, int bank,
               OtherSize other_size) {
  if (!run.parmdump_rules) {
    auto file = std::make_unique_for_overwrite<LoadedFile>();
    LoadFile(run, name, *file);
    TakeImage(run, name, *file, bank, loaded, other_size);
    return;
  }
  loaded.profile = &ReadAsThePatchersDo(run, name, loaded.image, loaded.identity);
}

const profiles::FirmwareProfile& LoadImage(Run& run, std::string_view name, LoadedFile& file,
                                           int bank, OtherSize other_size) {
  if (!run.parmdump_rules) {
    LoadFile(run, name, file);
    return CheckBank(run, name, file, bank, other_size);
  }
  // One image of 32768 bytes, in bank 0.
  file.given.reset();
  file.format = image::RecordFormat::kBinary;
  file.size = image::kBankSize;
  file.not_given = 0;
  file.file_size = image::kImageSize;
  return ReadAsThePatchersDo(run, name, file.images[0], file.identity);
}

int OpenPatchFile(Run& run, std::string_view name,
                  const profiles::FirmwareProfile*& image_release) {
  image_release = nullptr;
  if (int error = OpenInput(run, name, run.input);
      error != 0 || !run.input.regular || name == kStandardInputName) {
    return error;
  }
  // A regular file is looked into where it starts, in the bytes its reading
  // takes in any case: an image can be told. (Standard input is not looked
  // into.)
  std::span<const std::uint8_t> start;
  if (int error = files::PeekBytes(run.input, image::kImageSize, start); error != 0) {
    files::Release(run.input);
    return error;
  }
  // A file that ends before the signon's window holds none: the byte 26
  // that pads it is in no signon.
  if (start.size() <= image::kSignonFirstOffset) return 0;
  // Off the stack: the frames of the reading that follows stay near its top.
  auto as_image = std::make_unique_for_overwrite<image::FirmwareImage>();
  std::copy(start.begin(), start.end(), as_image->begin());
  std::fill(as_image->begin() + static_cast<long>(start.size()), as_image->end(),
            image::kPastEndByte);
  bool both_releases = false;
  image_release = ReleaseOfSignon(*as_image, both_releases);
  return 0;
}

const profiles::FirmwareProfile* ReleaseOfLetter(std::string_view letter) {
  if (letter == "i") return &profiles::kRelease122i;
  if (letter == "e") return &profiles::kRelease122e;
  return nullptr;
}

bool IsOfReleaseAsked(const Run& run, std::string_view name, const profiles::FirmwareProfile& found,
                      const profiles::FirmwareProfile* asked) {
  if (asked == nullptr || asked == &found) return true;
  Say(run, ShownName(run, name), ": release ", found.release, ", not ", asked->release,
      " as --release asks");
  return false;
}

void RefuseAnInputAsOutput(Run& run, std::string_view output, std::span<const NamedInput> inputs) {
  files::FileIdentity written = files::IdentityOf(run.output);
  for (const NamedInput& input : inputs) {
    if (!files::SameFile(written, input.identity)) continue;
    files::Abandon(run.output);
    Say(run, QuotedName(output), ": is the input ", input.shown,
        " of this run, which the output would replace; nothing is written");
    End(exit_codes::kUsage);
  }
}

bool IsRecordLine(std::string_view first_line) {
  return image::FormatOfContent({reinterpret_cast<const std::uint8_t*>(first_line.data()),
                                 first_line.size()}) != image::RecordFormat::kBinary;
}

bool IsRecordFile(files::InputFile& file, int& error) {
  platform::FixedText<files::kLineCapacity> first;
  error = files::PeekLine(file, first);
  return error == 0 && IsRecordLine(first.view());
}

}  // namespace command
