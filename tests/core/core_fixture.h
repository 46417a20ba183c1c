// Helpers shared by the in-process tests of the core.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/end.h"
#include "examples/image_generator.h"
#include "image/firmware_image.h"
#include "image/settings.h"
#include "platform/console/console.h"
#include "profiles/firmware_profile.h"
#include "verification/expected_layout.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/temp_dir.h"
#include "verification/this_profile.h"
#include "tests/support/work_directory.h"

namespace core_tests {

using testing_support::ThisProfile;

inline const expected::Release& ThisRelease() {
  return ThisProfile().has_ziel_digi ? expected::k122i : expected::k122e;
}

inline examples::ImageBytes MakeImage(std::uint32_t seed = 1,
                                      std::size_t signon_offset = examples::kDefaultSignonOffset) {
  examples::ImageBytes bytes;
  examples::GenerateImage(ThisProfile(), seed, bytes, signon_offset);
  return bytes;
}

inline std::vector<std::uint8_t> AsVector(const examples::ImageBytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// What a run works on right after loading: the image and the start state of
// the settings; the screen a model only, no fault armed.
struct Loaded {
  image::FirmwareImage image;
  image::Settings settings;
};

inline Loaded StartWith(const examples::ImageBytes& bytes) {
  testing_support::faults::Disarm();
  platform::console::Prepare(platform::console::Output::kModelOnly);
  Loaded loaded{bytes, {}};
  loaded.settings = image::StartSettings(loaded.image, ThisProfile());
  return loaded;
}

// Runs an operation that may end the program: its exit code, or -1 when it
// returned.
inline int EndCode(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const driver::ProgramEnd& end) {
    return end.exit_code;
  }
  return -1;
}

// A temporary directory that is the current one for the test's lifetime.
using WorkDir = testing_support::WorkDirectory;

}  // namespace core_tests
