/*
 * Builds the platform's table of C library calls in one function, which supplies the start value
 * of calls, the copy System hands out and the value Restore assigns, so the three always agree.
 * Variadic calls go through wrappers with fixed parameters, because a variadic function does not
 * fit the table's pointer types.
 */
#include "platform/process/system_calls.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <unistd.h>

namespace platform::sys {
namespace {

// Fixed arguments for the calls that take a variable number of them.
int Open(const char* path, int flags, mode_t mode) {
  // mode counts only when flags can create a file (O_CREAT or O_TMPFILE); otherwise it is ignored.
  return ::open(path, flags, mode);
}
int Openat(int directory, const char* name, int flags, mode_t mode) {
  return ::openat(directory, name, flags, mode);
}
int Fcntl(int descriptor, int command, int argument) {
  return ::fcntl(descriptor, command, argument);
}
int Ioctl(int descriptor, unsigned long request, void* argument) {
  return ::ioctl(descriptor, request, argument);
}
int Prctl(int option, unsigned long argument) {
  // The zeros are unsigned long, the width prctl reads; some options fail with EINVAL if unused
  // arguments are not zero.
  return ::prctl(option, argument, 0UL, 0UL, 0UL);
}

// The system's entries, made afresh for each use: code, not a table that
// could be written over.
constexpr SystemCalls SystemsOwn() {
  // Designated initializers must follow the order of the struct's members; an entry left out would
  // be null.
  return {
      .open = Open,
      .openat = Openat,
      .read = ::read,
      .write = ::write,
      .close = ::close,
      .fsync = ::fsync,
      .fchmod = ::fchmod,
      .fchown = ::fchown,
      .renameat = ::renameat,
      .unlinkat = ::unlinkat,
      .faccessat = ::faccessat,
      .readlinkat = ::readlinkat,
      .fstat = ::fstat,
      .fstatat = ::fstatat,
      .fstatfs = ::fstatfs,
      .fdopendir = ::fdopendir,
      .readdir = ::readdir,
      .closedir = ::closedir,
      .inotify_init1 = ::inotify_init1,
      .inotify_add_watch = ::inotify_add_watch,
      .inotify_rm_watch = ::inotify_rm_watch,
      .fcntl = Fcntl,
      .dup2 = ::dup2,
      .ioctl = Ioctl,
      .isatty = ::isatty,
      .tcgetattr = ::tcgetattr,
      .tcsetattr = ::tcsetattr,
      .ppoll = ::ppoll,
      .sigaction = ::sigaction,
      .pthread_sigmask = ::pthread_sigmask,
      .raise = ::raise,
      .prctl = Prctl,
      .getrandom = ::getrandom,
      .clock_gettime = ::clock_gettime,
      .getpid = ::getpid,
      .geteuid = ::geteuid,
  };
}

}  // namespace

SystemCalls calls = SystemsOwn();

SystemCalls System() {
  return SystemsOwn();
}

void Restore() {
  calls = SystemsOwn();
}

}  // namespace platform::sys
