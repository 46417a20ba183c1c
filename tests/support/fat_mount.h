// A FAT file system, as on a USB stick or an SD card, which cannot store a
// file's mode or owner: an image made by mkfs.vfat beside the mount point,
// mounted through FUSE with fusefat (Debian packages fusefat and dosfstools)
// for the lifetime of the object, and unmounted again, also when the test
// fails.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

class FatMount {
 public:
  // Mounts a fresh 4 MB FAT file system on the directory, which is made.
  explicit FatMount(const std::filesystem::path& where);
  ~FatMount();
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;

  // False when nothing could be mounted; reason() says why.
  bool mounted() const { return mounted_; }
  // Mounts the same file system again, read-only (as a write-protected
  // stick): every write is refused with EROFS. False when that failed.
  bool RemountReadOnly();
  const std::string& reason() const { return reason_; }

 private:
  std::filesystem::path where_;
  std::string reason_;
  bool mounted_ = false;

  bool Mount(const std::string& options);
  void Unmount();
};

}  // namespace testing_support
