// The inputs named on parmpatch's command line: Linux names, used exactly
// as given, and "-" for standard input (as are a pipe, /dev/stdin and a
// <(...) of the shell).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "command/run.h"
#include "image/firmware_image.h"
#include "image/records.h"
#include "profiles/firmware_profile.h"

namespace command {

inline constexpr std::string_view kStandardInputName = "-";

// Opens the input by the run's rules: 0 or the error number (see
// platform::files::ErrorText).
int OpenInput(const Run& run, std::string_view name, platform::files::InputFile& file);

// How an input is named in messages: "standard input" for "-", else as
// QuotedName shows it.
std::string ShownName(const Run& run, std::string_view name);

// An input that could not be read: it is released, and the run ends with 66
// saying why ("NAME: reason", NAME as ShownName shows it).
[[noreturn]] void RefuseRead(Run& run, std::string_view shown, int error);

struct LoadedImage {
  image::FirmwareImage image{};
  const profiles::FirmwareProfile* profile = nullptr;  // the release its signon tells
  platform::files::FileIdentity identity;              // which file it was read from
};

// An input of the run, as the check of an output against the inputs needs it.
struct NamedInput {
  std::string shown;  // as ShownName shows it
  platform::files::FileIdentity identity;
};

// Ends the run (64, naming both) when the output, created in run.output and
// not yet written, is one of the inputs: the image would replace it.
void RefuseAnInputAsOutput(Run& run, std::string_view output, std::span<const NamedInput> inputs);

// The one rule for the size of an image file: a firmware image is exactly
// 32768 bytes. Any other file is read as the patchers read it: padded with
// the byte 26 up to 32768, or its first 32768 bytes.
bool ImageSizeFits(std::uint64_t file_size);

// What is done with an image file of another size.
enum class OtherSize : unsigned char {
  kRefuse,  // say so and end the run with 65
  kNote,    // say so on standard error and read it as the patchers do
  kTake,    // read it as the patchers do, quietly
};

// An image file as an EPROM programmer's buffer: raw binary, Intel HEX or
// S-records, told by its content. A 65536-byte binary, or a record file that
// gives a byte at 8000 or above, is a 27C512 of two banks; any other file one
// image of 32768 bytes (a shorter binary filled up with 26, as the patchers
// read it; a record file's bytes that no record gives 0xFF, the erased
// EPROM).
// Made with std::make_unique_for_overwrite: only the bytes of the size are
// ever read, and LoadFile writes them all. A raw binary is read straight into
// the images, where the one taken is then read, patched and written from.
struct LoadedFile {
  std::array<image::FirmwareImage, 2> images;  // bank 0, bank 1
  // Which bytes of the size a record gave; null when every one is given, as
  // in a raw binary.
  std::unique_ptr<image::GivenBytes> given;
  image::RecordFormat format = image::RecordFormat::kBinary;
  std::size_t size = image::kBankSize;     // 32768 or 65536
  std::size_t not_given = 0;               // bytes of the size that no record gave
  std::uint64_t file_size = 0;             // the bytes the file held
  platform::files::FileIdentity identity;  // which file it was read from

  std::size_t banks() const { return size / image::kBankSize; }
  // The image of a bank (bank 0 for kNoBank).
  image::FirmwareImage& bank(int number) { return images[number > 0 ? 1 : 0]; }
  const image::FirmwareImage& bank(int number) const { return images[number > 0 ? 1 : 0]; }
  // The bytes of the size, the two banks one after the other.
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(images.data()); }
  std::span<const std::uint8_t> view() const {
    return {reinterpret_cast<const std::uint8_t*>(images.data()), size};
  }
};
static_assert(sizeof(LoadedFile::images) == image::kEpromSize, "the banks lie end to end");

// No --bank given.
inline constexpr int kNoBank = -1;

// Reads the file through run.input, once. Says why and ends the run when it
// cannot: 66 when the file cannot be opened or read, 65 when a record is
// broken ("FILE:LINE: reason").
void LoadFile(Run& run, std::string_view name, LoadedFile& file);
// The image of one bank of the file (bank 0 of a file of one image; kNoBank
// for it too) and its release from its signon. Ends the run when it cannot:
// 64 when the bank is not there or a two-bank file is given no bank, 65 when
// it is no image of a known release (or, as other_size asks, a raw binary
// not of the size of one).
void TakeImage(Run& run, std::string_view name, const LoadedFile& file, int bank,
               LoadedImage& loaded, OtherSize other_size = OtherSize::kNote);
// The same checks without a copy: the release of the bank of the file, which
// is then used where it lies (file.bank(bank)).
const profiles::FirmwareProfile& CheckBank(Run& run, std::string_view name, const LoadedFile& file,
                                           int bank, OtherSize other_size = OtherSize::kNote);
// Where the bank begins in its file: 0 for bank 0, and for kNoBank.
std::size_t BankStart(int bank);
// Both: the image of the bank of the file, and its release. parmdump reads
// an image as the patchers do: the first 32768 bytes of any file.
void LoadImage(Run& run, std::string_view name, LoadedImage& loaded, int bank = kNoBank,
               OtherSize other_size = OtherSize::kNote);
// The same without the copy: the image is file.bank(bank), where it was read
// (by parmdump's rules, bank 0); its release is returned.
const profiles::FirmwareProfile& LoadImage(Run& run, std::string_view name, LoadedFile& file,
                                           int bank = kNoBank,
                                           OtherSize other_size = OtherSize::kNote);
// The release that --release names ("i" or "e"); null when none is.
const profiles::FirmwareProfile* ReleaseOfLetter(std::string_view letter);
// True when no release is asked for or the image is of it; else says so
// ("IMAGE: release 1.22i, not 1.22e as --release asks").
bool IsOfReleaseAsked(const Run& run, std::string_view name, const profiles::FirmwareProfile& found,
                      const profiles::FirmwareProfile* asked);
// The one release whose signon the image holds; null when none, and
// both_releases set when there are two.
const profiles::FirmwareProfile* ReleaseOfSignon(const image::FirmwareImage& image,
                                                 bool& both_releases);
// How many bytes of the bank no record gave.
std::size_t NotGivenInBank(const LoadedFile& file, int bank);

// Opens a patch control file through run.input, as OpenInput does: 0 or the
// error number. A regular file that holds a firmware image is told by
// image_release; the file is left open at its start either way. Standard
// input, a pipe or a FIFO is not looked into.
int OpenPatchFile(Run& run, std::string_view name, const profiles::FirmwareProfile*& image_release);

// True when an open patch control file is a record file (Intel HEX,
// S-records), which is never read as one; error receives a failed read.
bool IsRecordFile(platform::files::InputFile& file, int& error);
// The same told from the file's first line, as PeekLine gives it.
bool IsRecordLine(std::string_view first_line);
// What an image is said to be when it holds no signon that tells its release.
inline constexpr std::string_view kNoKnownSignon =
    "no signon of a known release (1.22i, 1.22e) between offsets 19001 and 25000";
inline constexpr std::string_view kRecordFileNoPatchFile =
    "an Intel HEX or S-record file (an image), not a patch control file";

}  // namespace command
