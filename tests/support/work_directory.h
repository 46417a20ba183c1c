// A fresh temporary directory that is the current one for the fixture's
// lifetime, and the image of the test's release put into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "examples/image_generator.h"
#include "profiles/firmware_profile.h"
#include "tests/support/temp_dir.h"
#include "verification/this_profile.h"

namespace testing_support {

class WorkDirectory {
 public:
  WorkDirectory() : change_(dir_.path()) {}

  std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }
  const std::filesystem::path& path() const { return dir_.path(); }

  // Writes a generated image of the release under its image name; the bytes
  // written.
  std::vector<std::uint8_t> WriteImage(
      const profiles::FirmwareProfile& profile, unsigned seed,
      std::size_t signon_offset = examples::kDefaultSignonOffset) const;
  // The same for the test program's release (where it has one).
  std::vector<std::uint8_t> WriteImage(
      unsigned seed, std::size_t signon_offset = examples::kDefaultSignonOffset) const {
    return WriteImage(ThisProfile(), seed, signon_offset);
  }

 private:
  TempDir dir_;
  ChangeDirectory change_;
};

}  // namespace testing_support
