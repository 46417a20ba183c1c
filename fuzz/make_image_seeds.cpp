// Writes the seed images of the image loader target for one release:
//   make-image-seeds i|e DIRECTORY
// The signon at both ends of its window and just outside them, in the wrong
// letter case, files shorter and longer than an image, and an empty one.
#include <cstdio>
#include <string>
#include <vector>

#include "examples/image_generator.h"
#include "profiles/release_122e.h"
#include "profiles/release_122i.h"

namespace {

bool WriteSeed(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::vector<std::uint8_t> Image(const profiles::FirmwareProfile& profile, std::size_t signon_at) {
  examples::ImageBytes image;
  examples::GenerateImage(profile, 11, image, signon_at);
  return {image.begin(), image.end()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "i" && std::string(argv[1]) != "e")) {
    std::fprintf(stderr, "usage: make-image-seeds i|e DIRECTORY\n");
    return 64;
  }
  const profiles::FirmwareProfile& profile =
      std::string(argv[1]) == "i" ? profiles::kRelease122i : profiles::kRelease122e;
  std::string directory = argv[2];
  bool ok = true;
  for (std::size_t at : {21000, 19001, 25000, 19000, 25001}) {
    ok = ok && WriteSeed(directory + "/signon-at-" + std::to_string(at), Image(profile, at));
  }
  std::vector<std::uint8_t> lower_case = Image(profile, 21000);
  lower_case[21000] = static_cast<std::uint8_t>(lower_case[21000] | 0x20);
  ok = ok && WriteSeed(directory + "/signon-lower-case", lower_case);
  std::vector<std::uint8_t> short_file = Image(profile, 19500);
  short_file.resize(20000);
  ok = ok && WriteSeed(directory + "/short-20000", short_file);
  std::vector<std::uint8_t> long_file = Image(profile, 21000);
  long_file.resize(65536, 0xA5);
  ok = ok && WriteSeed(directory + "/long-65536", long_file);
  ok = ok && WriteSeed(directory + "/empty", {});
  if (!ok) {
    std::perror("make-image-seeds");
    return 73;
  }
  return 0;
}
