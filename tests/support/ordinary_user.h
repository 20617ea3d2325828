#pragma once
// Root may write into any folder, so a test of a folder without write permission acts as an ordinary user (nobody)
// for its duration when the suite runs as root, as it does on CI; the real user id stays root, so the effective one
// comes back when the object goes.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

class OrdinaryUser {
 public:
  OrdinaryUser() {
    if (::geteuid() != 0) return;
    dropped_ = ::setegid(nobody) == 0 && ::seteuid(nobody) == 0;
    EXPECT_TRUE(dropped_) << "could not act as user nobody";
  }
  ~OrdinaryUser() {
    if (!dropped_) return;
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(0), 0);
  }
  OrdinaryUser(const OrdinaryUser&) = delete;
  OrdinaryUser& operator=(const OrdinaryUser&) = delete;

 private:
  static constexpr uid_t nobody = 65534;
  bool dropped_ = false;
};

}  // namespace testsupport
