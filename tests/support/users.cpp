#include "tests/support/users.h"

#include <pwd.h>
#include <stdio.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace testing_support {
namespace {

// useradd and userdel refuse while another one holds the lock on the user
// database (the tests run in parallel): run again until the lock is free.
CommandResult WhileLocked(const std::string& command) {
  CommandResult result;
  (void)Eventually([&] {
    result = Shell(command);
    return result.status == 0 || result.out.find("lock") == std::string::npos;
  });
  return result;
}

}  // namespace

ThrowawayUser::ThrowawayUser() {
  if (::geteuid() != 0) {
    reason_ = "a second user can only be made by root; these tests run as uid " +
              std::to_string(::geteuid());
    return;
  }
  static int count = 0;
  name_ = "pptest" + std::to_string(::getpid()) + "x" + std::to_string(++count);
  CommandResult added =
      WhileLocked("useradd --no-create-home --no-user-group --shell /usr/sbin/nologin " + name_);
  if (added.status != 0) {
    reason_ = "useradd failed: " + added.out;
    return;
  }
  const passwd* entry = ::getpwnam(name_.c_str());
  if (entry == nullptr) {
    reason_ = "useradd made no " + name_;
    (void)WhileLocked("userdel " + name_);
    return;
  }
  uid_ = entry->pw_uid;
  made_ = true;
}

ThrowawayUser::~ThrowawayUser() {
  if (made_) (void)WhileLocked("userdel " + name_);
}

}  // namespace testing_support
