#include "tests/support/users.h"

#include <pwd.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/process.h"

namespace testing_support {
namespace {

// useradd and userdel refuse while another one holds the lock on the user
// database (the tests run in parallel): run again until the lock is free.
CommandResult WhileLocked(const std::string& command) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    CommandResult result = Shell(command);
    bool locked = result.status != 0 && result.out.find("lock") != std::string::npos;
    if (!locked || std::chrono::steady_clock::now() > deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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
