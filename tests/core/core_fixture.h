// Helpers shared by the in-process tests of the core.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/state.h"
#include "examples/image_generator.h"
#include "image/firmware_image.h"
#include "image/tables.h"
#include "platform/console.h"
#include "platform/faults.h"
#include "platform/process.h"
#include "profiles/firmware_profile.h"
#include "tests/core/expected_layout.h"
#include "tests/support/temp_dir.h"

namespace core_tests {

inline const expected::Release& ThisRelease() {
  return profiles::ActiveProfile().has_ziel_digi ? expected::k122i : expected::k122e;
}

inline examples::ImageBytes MakeImage(std::uint32_t seed = 1,
                                      std::size_t signon_offset = examples::kDefaultSignonOffset) {
  examples::ImageBytes bytes;
  examples::GenerateImage(profiles::ActiveProfile(), seed, bytes, signon_offset);
  return bytes;
}

inline std::vector<std::uint8_t> AsVector(const examples::ImageBytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The state the program is in after LoadImage and InitTables, with the screen
// a model only.
inline void StartWith(const examples::ImageBytes& bytes, bool auto_mode = true) {
  platform::faults::Disarm();
  platform::console::Prepare(platform::console::Output::kModelOnly);
  driver::State.AutoMode = auto_mode;
  image::Image = bytes;
  image::InitTables();
}

// Runs an operation that may end the program: its exit code, or -1 when it
// returned.
inline int EndCode(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const platform::ProgramEnd& end) {
    return end.exit_code;
  }
  return -1;
}

// A temporary directory that is the current one for the test's lifetime.
class WorkDir {
 public:
  WorkDir() : change_(dir_.path()) {}
  std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  testing_support::TempDir dir_;
  testing_support::ChangeDirectory change_;
};

}  // namespace core_tests
