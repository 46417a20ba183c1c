/*
 * Makes a FAT image in an ordinary file and mounts it by running the fusefat and fusermount tools
 * through Shell. The constructor checks the device and the tools, creates the directory and the
 * image, and ends in Mount; a failed check or command leaves its text in reason_ and mounted_
 * false. A remount uses the same image file, so earlier contents are still there.
 */
#include "tests/support/fat_mount.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/tmux.h"

namespace testing_support {
namespace {

// A mounted directory lies on a different device from its parent, so differing st_dev values show
// that the mount is in place. A path that cannot be examined counts as not mounted.
bool IsMountPoint(const std::filesystem::path& where) {
  struct stat self {};
  struct stat parent {};
  return ::stat(where.c_str(), &self) == 0 && ::stat(where.parent_path().c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

}  // namespace

FatMount::FatMount(const std::filesystem::path& where) : where_(where) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    reason_ = "FUSE is not available here (/dev/fuse cannot be opened for reading and writing)";
    return;
  }
  if (Shell("command -v fusefat && command -v mkfs.vfat && command -v fusermount").status != 0) {
    reason_ = "fusefat, mkfs.vfat or fusermount is missing (Debian packages fusefat, dosfstools)";
    return;
  }
  std::filesystem::create_directory(where_);
  // The size is counted in blocks of 1024 bytes: 4096 of them make 4 MB.
  CommandResult made = Shell("mkfs.vfat -C " + ShellQuote(where_.string() + ".img") + " 4096");
  if (made.status != 0) {
    reason_ = "mkfs.vfat failed: " + made.out;
    return;
  }
  mounted_ = Mount("rw+");
}

bool FatMount::Mount(const std::string& options) {
  std::string image = ShellQuote(where_.string() + ".img");
  std::string log = ShellQuote(where_.string() + ".log");
  // fusefat goes on in the background with the output it was given: a file,
  // so that nothing waits for its end.
  CommandResult mount =
      Shell("fusefat -o " + options + " " + image + " " + ShellQuote(where_.string()) + " >" + log +
            " 2>&1; status=$?; cat " + log + "; exit $status");
  // fusefat's status alone does not show that the mount is visible yet, so the device numbers are
  // polled as well.
  if (mount.status != 0 || !Eventually([&] { return IsMountPoint(where_); })) {
    reason_ = "fusefat could not mount the FAT image: " + mount.out;
    return false;
  }
  return true;
}

bool FatMount::RemountReadOnly() {
  if (!mounted_) return false;
  Unmount();
  // After a failed second mount mounted_ is false, and the destructor then does not unmount again.
  mounted_ = Mount("ro");
  return mounted_;
}

void FatMount::Unmount() {
  std::string where = ShellQuote(where_.string());
  // Still in use (a program of a failed test): detached all the same.
  if (Shell("fusermount -u " + where).status != 0) (void)Shell("fusermount -u -z " + where);
  if (IsMountPoint(where_)) ::umount2(where_.c_str(), MNT_DETACH);
}

FatMount::~FatMount() {
  if (mounted_) Unmount();
}

}  // namespace testing_support
