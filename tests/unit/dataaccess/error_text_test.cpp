#include "dataaccess/error_text.h"

#include "named_case.h"
#include "printers.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <gtest/gtest.h>

namespace {

struct ErrorTextCase : testsupport::NamedCase {
  const char* diagnostic;
  const char* message;
};

class ErrorText : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorText, LeavesTheServersOwnText) {
  EXPECT_EQ(dataaccess::cleanErrorText(text::fromUtf8(GetParam().diagnostic)), text::fromUtf8(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorText,
    testing::Values(
        ErrorTextCase{"freetds", "[FreeTDS][SQL Server]Login failed for user 'sa'.", "Login failed for user 'sa'"},
        ErrorTextCase{"driverManager", "[unixODBC][Driver Manager]Data source name not found, and no default driver specified",
             "Data source name not found, and no default driver specified"},
        ErrorTextCase{"microsoft", "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Invalid object name 'x'.",
             "Invalid object name 'x'"},
        ErrorTextCase{"trailingMix", "[FreeTDS][SQL Server]Done. \r\n.. \n", "Done"},
        ErrorTextCase{"innerStopsStay", "[FreeTDS][SQL Server]Database 'a.b' does not exist. Make sure...",
             "Database 'a.b' does not exist. Make sure"},
        ErrorTextCase{"bracketsInsideStay", "[FreeTDS][SQL Server]Cannot drop [x].", "Cannot drop [x]"},
        ErrorTextCase{"chinese", "[FreeTDS][SQL Server]数据库“测试”不存在。", "数据库“测试”不存在。"},
        ErrorTextCase{"noPrefix", "Timeout expired", "Timeout expired"},
        ErrorTextCase{"unclosedBracket", "[FreeTDS no end", "[FreeTDS no end"},
        ErrorTextCase{"onlyStops", "[FreeTDS][SQL Server]...", ""}),
    testsupport::caseName);

}  // namespace
