// A small tmpfs mounted for the lifetime of the object: a disk that fills up
// or turns read-only as the kernel's own file systems do (ENOSPC, EROFS).
// Needs root (CAP_SYS_ADMIN); mounted() and reason() say whether it could be
// mounted.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

class TmpfsMount {
 public:
  TmpfsMount(const std::filesystem::path& where, const char* size) : where_(where) {
    std::filesystem::create_directory(where_);
    std::string options = std::string("size=") + size + ",mode=0755";
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) reason_ = std::strerror(errno);
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  bool MakeReadOnly() {
    return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace testing_support
