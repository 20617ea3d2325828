#include "dataaccess/error_text.h"

#include "named_case.h"
#include "printers.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <gtest/gtest.h>

namespace {

struct Case : testsupport::NamedCase {
  const char* diagnostic;
  const char* message;
};

class ErrorText : public testing::TestWithParam<Case> {};

TEST_P(ErrorText, LeavesTheServersOwnText) {
  EXPECT_EQ(dataaccess::cleanErrorText(text::fromUtf8(GetParam().diagnostic)), text::fromUtf8(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorText,
    testing::Values(
        Case{"freetds", "[FreeTDS][SQL Server]Login failed for user 'sa'.", "Login failed for user 'sa'"},
        Case{"driverManager", "[unixODBC][Driver Manager]Data source name not found, and no default driver specified",
             "Data source name not found, and no default driver specified"},
        Case{"microsoft", "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Invalid object name 'x'.",
             "Invalid object name 'x'"},
        Case{"trailingMix", "[FreeTDS][SQL Server]Done. \r\n.. \n", "Done"},
        Case{"innerStopsStay", "[FreeTDS][SQL Server]Database 'a.b' does not exist. Make sure...",
             "Database 'a.b' does not exist. Make sure"},
        Case{"bracketsInsideStay", "[FreeTDS][SQL Server]Cannot drop [x].", "Cannot drop [x]"},
        Case{"chinese", "[FreeTDS][SQL Server]数据库“测试”不存在。", "数据库“测试”不存在。"},
        Case{"noPrefix", "Timeout expired", "Timeout expired"},
        Case{"unclosedBracket", "[FreeTDS no end", "[FreeTDS no end"},
        Case{"onlyStops", "[FreeTDS][SQL Server]...", ""}),
    testsupport::caseName);

}  // namespace
