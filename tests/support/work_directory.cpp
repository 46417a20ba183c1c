#include "tests/support/work_directory.h"

#include <vector>

#include "tests/support/this_profile.h"

namespace testing_support {

void WorkDirectory::WriteImage(unsigned seed, std::size_t signon_offset) const {
  examples::ImageBytes image;
  examples::GenerateImage(ThisProfile(), seed, image, signon_offset);
  WriteFile(dir_ / ThisProfile().default_image_name,
            std::vector<std::uint8_t>(image.begin(), image.end()));
}

}  // namespace testing_support
