#include "text/message_error.h"

#include <gtest/gtest.h>

TEST(MessageError, IsItsTextInUtf16AndInUtf8) {
  const text::MessageError error(u"无法读取“库.udl”");
  EXPECT_EQ(error.message(), u"无法读取“库.udl”");
  EXPECT_STREQ(error.what(), "无法读取“库.udl”");
}
