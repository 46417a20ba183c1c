// Every system call the platform makes, in one table: each entry is named as
// the call and is the only way the rest of the platform reaches it (the layer
// check finds any direct call elsewhere). Tests replace an entry to make the
// call fail, to hold it half done or to record it, and put the system's back
// with Restore.
//
// The entries are plain function pointers, read without a lock: the crash
// handler calls unlinkat, write, tcsetattr, sigaction and raise through them,
// which stays async-signal-safe as long as no entry changes while a signal
// can come (tests change them between runs only).
#pragma once

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

namespace platform::sys {

struct SystemCalls {
  // Files and directories.
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int directory, const char* name, int flags, mode_t mode);
  ssize_t (*read)(int descriptor, void* buffer, std::size_t size);
  ssize_t (*write)(int descriptor, const void* bytes, std::size_t size);
  int (*close)(int descriptor);
  int (*fsync)(int descriptor);
  int (*fchmod)(int descriptor, mode_t mode);
  int (*fchown)(int descriptor, uid_t owner, gid_t group);
  int (*renameat)(int from_directory, const char* from, int to_directory, const char* to);
  int (*unlinkat)(int directory, const char* name, int flags);
  int (*faccessat)(int directory, const char* name, int mode, int flags);
  ssize_t (*readlinkat)(int directory, const char* name, char* target, std::size_t size);
  int (*fstat)(int descriptor, struct stat* info);
  int (*fstatat)(int directory, const char* name, struct stat* info, int flags);
  int (*fstatfs)(int descriptor, struct statfs* info);
  DIR* (*fdopendir)(int descriptor);
  dirent* (*readdir)(DIR* listing);
  int (*closedir)(DIR* listing);
  int (*inotify_init1)(int flags);
  int (*inotify_add_watch)(int watcher, const char* path, std::uint32_t events);
  int (*inotify_rm_watch)(int watcher, int watch);
  int (*fcntl)(int descriptor, int command, int argument);
  int (*dup2)(int descriptor, int onto);
  // The terminal.
  int (*ioctl)(int descriptor, unsigned long request, void* argument);
  int (*isatty)(int descriptor);
  int (*tcgetattr)(int descriptor, struct termios* settings);
  int (*tcsetattr)(int descriptor, int when, const struct termios* settings);
  // Waits and signals.
  int (*ppoll)(pollfd* descriptors, nfds_t count, const timespec* limit, const sigset_t* mask);
  int (*sigaction)(int signal_number, const struct sigaction* action, struct sigaction* previous);
  int (*pthread_sigmask)(int how, const sigset_t* set, sigset_t* previous);
  int (*raise)(int signal_number);
  // The process.
  int (*prctl)(int option, unsigned long argument);
  ssize_t (*getrandom)(void* buffer, std::size_t size, unsigned flags);
  int (*clock_gettime)(clockid_t clock, timespec* now);
  pid_t (*getpid)();
  uid_t (*geteuid)();
};

// The entries in use.
extern SystemCalls calls;
// The system's own entries.
SystemCalls System();
// Puts the system's entries back.
void Restore();

}  // namespace platform::sys
