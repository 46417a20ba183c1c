#include "command/inputs.h"

#include <algorithm>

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

// Reads the open file as an image: its first 32768 bytes, padded with the
// byte 26, and the file's size. Closes it.
int ReadImageFile(files::InputFile& file, LoadedImage& loaded) {
  std::size_t got = 0;
  if (int error = files::ReadBytes(file, loaded.image.data(), loaded.image.size(), got);
      error != 0) {
    return error;
  }
  std::fill(loaded.image.begin() + static_cast<long>(got), loaded.image.end(), image::kPastEndByte);
  loaded.file_size = got;
  std::uint8_t rest[4096];
  while (got != 0) {
    if (int error = files::ReadBytes(file, rest, sizeof rest, got); error != 0) return error;
    loaded.file_size += got;
  }
  return files::Close(file);
}

// The one release whose signon the image holds; null when none, and
// both_releases set when there are two.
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

}  // namespace

bool ImageSizeFits(std::uint64_t file_size) {
  return file_size == image::kImageSize;
}

void LoadImage(Run& run, std::string_view name, LoadedImage& loaded, OtherSize other_size) {
  std::string_view shown = ShownName(run, name);
  if (int error = OpenInput(run, name, run.input); error != 0) {
    RefuseFile(run, shown, error, exit_codes::kNoInput);
  }
  if (int error = ReadImageFile(run.input, loaded); error != 0) {
    files::Release(run.input);
    RefuseFile(run, shown, error, exit_codes::kNoInput, FileStep::kRead);
  }
  bool both_releases = false;
  loaded.profile = ReleaseOfSignon(loaded.image, both_releases);
  if (both_releases) {
    Say(run, shown, ": holds the signons of both releases; which one it is cannot be told");
    End(exit_codes::kDataError);
  }
  if (loaded.profile == nullptr) {
    Say(run, shown,
        ": no signon of a known release (1.22i, 1.22e) between offsets 19001 and 25000");
    End(exit_codes::kDataError);
  }
  // parmdump reads an image as the patchers do, as it always has.
  if (ImageSizeFits(loaded.file_size) || other_size == OtherSize::kTake || run.parmdump_rules) {
    return;
  }
  platform::FixedText<160> size;
  size.AppendDecimal(
      static_cast<unsigned>(loaded.file_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : loaded.file_size));
  size.Append(" bytes, not the 32768 of a firmware image; ");
  std::string_view as_patchers =
      loaded.file_size < image::kImageSize ? "padded with the byte 26" : "its first 32768 bytes";
  if (other_size == OtherSize::kNote) {
    Say(run, shown, ": ", size.view(), "read as the patchers read it, ", as_patchers);
    return;
  }
  Say(run, shown, ": ", size.view(), "--lax reads it as the patchers do, ", as_patchers);
  End(exit_codes::kDataError);
}

int OpenPatchFile(Run& run, std::string_view name,
                  const profiles::FirmwareProfile*& image_release) {
  image_release = nullptr;
  if (int error = OpenInput(run, name, run.input);
      error != 0 || !run.input.regular || name == kStandardInputName) {
    return error;
  }
  // A regular file is looked into and opened again: an image can be told.
  // (Standard input is read where it stands, once.)
  LoadedImage loaded;
  if (int error = ReadImageFile(run.input, loaded); error != 0) {
    files::Release(run.input);
    return error;
  }
  bool both_releases = false;
  image_release = ReleaseOfSignon(loaded.image, both_releases);
  return image_release != nullptr ? 0 : OpenInput(run, name, run.input);
}

}  // namespace command
