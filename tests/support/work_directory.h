// A fresh temporary directory that is the current one for the fixture's
// lifetime, and the image of the test's release put into it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "examples/image_generator.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class WorkDirectory {
 public:
  WorkDirectory() : change_(dir_.path()) {}

  std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }
  const std::filesystem::path& path() const { return dir_.path(); }

  // Writes a generated image of the test's release under its image name.
  void WriteImage(unsigned seed, std::size_t signon_offset = examples::kDefaultSignonOffset) const;

 private:
  TempDir dir_;
  ChangeDirectory change_;
};

}  // namespace testing_support
