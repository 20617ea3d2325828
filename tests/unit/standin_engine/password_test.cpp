// A login's stored digest lets it in only when every byte of it is the one its password derives.

#include <gtest/gtest.h>

#include "engine/catalog/password.h"

namespace enginetest {
namespace {

TEST(Password, ADigestThatDiffersInAnyOneByteOrIsCutShortIsRefused) {
  const std::string password = "Right-pw-1";
  const standin::PasswordHash right = standin::hashPassword(password);
  ASSERT_TRUE(standin::verifyPassword(right, password));
  const size_t size = right.hash.size();
  ASSERT_EQ(size, 64u);  // 32 bytes in hex
  for (size_t at : {size_t(0), size / 2, size - 1}) {
    SCOPED_TRACE("hex digit " + std::to_string(at));
    standin::PasswordHash changed = right;
    changed.hash[at] = changed.hash[at] == '0' ? '1' : '0';
    EXPECT_FALSE(standin::verifyPassword(changed, password));
  }
  standin::PasswordHash shorter = right;
  shorter.hash.resize(size - 2);
  EXPECT_FALSE(standin::verifyPassword(shorter, password));
}

}  // namespace
}  // namespace enginetest
