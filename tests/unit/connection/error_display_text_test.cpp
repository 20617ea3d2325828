// The error display's words for what a click handler throws, the same in every window.

#include "connection/data_link_file.h"
#include "connection/error_display_text.h"
#include "dataaccess/error.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct EndingCase : testsupport::NamedCase {
  const char16_t* message;
  const char16_t* shown;
};

class ErrorDisplayTextTest : public testing::TestWithParam<EndingCase> {};

TEST_P(ErrorDisplayTextTest, PutsFullStopBackAfterCharactersAboveIt) {
  EXPECT_EQ(connection::errorDisplayText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(MessageEndings, ErrorDisplayTextTest,
                         testing::Values(EndingCase{"letter", u"abc", u"abc."},
                                         EndingCase{"fullStop", u"abc.", u"abc."},
                                         EndingCase{"exclamationMark", u"abc!", u"abc!"},  // '!' comes before '.'
                                         // any character above U+002E
                                         EndingCase{"ideographicFullStop", u"abc。", u"abc。."},
                                         EndingCase{"empty", u"", u""},
                                         EndingCase{"digit", u"Error 42", u"Error 42."},  // digits come after '.'
                                         EndingCase{"hyphen", u"abc-", u"abc-"},          // '-' comes before '.'
                                         EndingCase{"slash", u"abc/", u"abc/."}),  // '/' is the first after '.'
                         testsupport::caseName);

std::exception_ptr thrown(auto error) { return std::make_exception_ptr(error); }

TEST(errorDisplayMessage, TakesEachKindOfError) {
  EXPECT_EQ(connection::errorDisplayMessage(thrown(dataaccess::Error(u"Missing Connection or ConnectionString"))),
            u"Missing Connection or ConnectionString.");
  EXPECT_EQ(connection::errorDisplayMessage(thrown(connection::FileError(u"Cannot create file \"/etc/MSSQL.udl\". 权限不够"))),
            u"Cannot create file \"/etc/MSSQL.udl\". 权限不够.");
  EXPECT_EQ(connection::errorDisplayMessage(thrown(std::runtime_error("无法创建文件"))), u"无法创建文件.");
  EXPECT_EQ(connection::errorDisplayMessage(thrown(42)), u"未知错误.");
  EXPECT_EQ(connection::errorDisplayMessage(thrown(dataaccess::SilentAbort())), std::nullopt);
}

TEST(errorDisplayMessage, ShowsTheInnermostOfNestedErrors) {
  std::exception_ptr error;
  try {
    try {
      throw dataaccess::Error(u"inner");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("outer"));
    }
  } catch (...) {
    error = std::current_exception();
  }
  EXPECT_EQ(connection::errorDisplayMessage(error), u"inner.");
}

}  // namespace
