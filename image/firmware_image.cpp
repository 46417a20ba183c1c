#include "image/firmware_image.h"

#include <algorithm>

namespace image {

namespace files = platform::files;

IoResult ReadImage(files::InputFile& file, FirmwareImage& image) {
  std::size_t got = 0;
  if (IoResult failed =
          Check(files::ReadBytes(file, image.data(), image.size(), got), Location::kImageRead)) {
    return failed;
  }
  std::fill(image.begin() + static_cast<long>(got), image.end(), kPastEndByte);
  return Check(files::Close(file), Location::kImageClose);
}

bool HasSignon(const FirmwareImage& image, std::string_view signon) {
  return SignonOffset(image, signon) != 0;
}

std::size_t SignonOffset(const FirmwareImage& image, std::string_view signon) {
  for (std::size_t start = kSignonFirstOffset; start <= kSignonLastOffset; ++start) {
    if (std::equal(signon.begin(), signon.end(), image.begin() + static_cast<long>(start),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return start;
    }
  }
  return 0;
}

IoResult WriteImage(files::OutputFile& file, const FirmwareImage& image) {
  if (IoResult failed =
          Check(files::Write(file, image.data(), image.size()), Location::kOutputWrite)) {
    return failed;
  }
  return Check(files::Close(file), Location::kOutputClose);
}

}  // namespace image
