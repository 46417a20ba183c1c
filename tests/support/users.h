// Throwaway users, for the tests of what another user of the same machine
// can do. Made with useradd (a unique name, no home) when the tests run as
// root, and removed again when the object goes, also when the test fails.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class ThrowawayUser {
 public:
  ThrowawayUser();
  ~ThrowawayUser();
  ThrowawayUser(const ThrowawayUser&) = delete;
  ThrowawayUser& operator=(const ThrowawayUser&) = delete;

  // False when no user could be made; reason() says why.
  bool made() const { return made_; }
  const std::string& reason() const { return reason_; }
  const std::string& name() const { return name_; }
  // For RunProcess's as_user (which takes it as user and group id).
  int id() const { return static_cast<int>(uid_); }
  uid_t uid() const { return uid_; }

 private:
  std::string name_;
  std::string reason_;
  uid_t uid_ = 0;
  bool made_ = false;
};

}  // namespace testing_support
