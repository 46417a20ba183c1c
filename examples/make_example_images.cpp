// Writes the example images of both releases into a directory:
//   make-example-images DIRECTORY
#include <cstdio>
#include <string>

#include "examples/image_generator.h"
#include "profiles/release_122e.h"
#include "profiles/release_122i.h"

namespace {

bool WriteImage(const std::string& directory, const profiles::FirmwareProfile& profile) {
  examples::ImageBytes image;
  // The fixed seed keeps the example files the same from run to run.
  examples::GenerateImage(profile, 122, image);
  std::string path = directory + "/" + std::string(profile.default_image_name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  // fclose is called even after a short write, and its own result counts, because buffered bytes
  // may be written out only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-example-images DIRECTORY\n");
    return 64;
  }
  // The second image is not attempted once the first has failed; an image already written stays in
  // place.
  if (!WriteImage(argv[1], profiles::kRelease122i) ||
      !WriteImage(argv[1], profiles::kRelease122e)) {
    std::perror("make-example-images");
    return 73;
  }
  return 0;
}
