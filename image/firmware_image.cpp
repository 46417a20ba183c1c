/*
 * Loads, searches and saves a firmware image. Each file operation goes through Check, which turns
 * an error number into an IoResult naming the place of the failure, and the first failure ends the
 * function. HasSignon is only a yes-or-no view of SignonOffset.
 */
#include "image/firmware_image.h"

#include <algorithm>
#include <cstring>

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
  // Zero can stand for "none" because the window starts at 19001. An empty signon counts as found.
  return SignonOffset(image, signon) != 0;
}

std::size_t SignonOffset(const FirmwareImage& image, std::string_view signon) {
  if (signon.empty()) return kSignonFirstOffset;
  // Where the signon's first character stands, then the rest compared: the
  // window is 6000 starts, looked at for every file that might be an image.
  const std::uint8_t* bytes = image.data();
  for (std::size_t start = kSignonFirstOffset; start <= kSignonLastOffset; ++start) {
    const void* first = std::memchr(bytes + start, static_cast<unsigned char>(signon.front()),
                                    kSignonLastOffset - start + 1);
    if (first == nullptr) return 0;
    // Jumps to the hit; if the rest differs, the loop's increment goes on one byte after it.
    start = static_cast<std::size_t>(static_cast<const std::uint8_t*>(first) - bytes);
    // A signon may run past the window's end, but not past the image's.
    if (start + signon.size() <= image.size() &&
        std::memcmp(bytes + start, signon.data(), signon.size()) == 0) {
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
