/*
 * Generates a firmware image from a profile and seed and stores it in the fixture's temporary
 * directory.
 */
#include "tests/support/work_directory.h"

#include <vector>

namespace testing_support {

std::vector<std::uint8_t> WorkDirectory::WriteImage(const profiles::FirmwareProfile& profile,
                                                    unsigned seed,
                                                    std::size_t signon_offset) const {
  examples::ImageBytes bytes;
  examples::GenerateImage(profile, seed, bytes, signon_offset);
  // This one copy goes to both the file and the caller, so the two hold equal bytes.
  std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
  WriteFile(dir_ / profile.default_image_name, image);
  return image;
}

}  // namespace testing_support
