// What the journal shows of a batch: a batch that sets a login's password becomes SQL Server's trace comment,
// however the statement is written; every other batch is shown as sent.

#include "engine/syntax/trace_text.h"

#include "named_case.h"

#include <gtest/gtest.h>

namespace {

const std::string Dashes(40, '-');
const std::string CreateLogin = "--*CREATE LOGIN" + Dashes;
const std::string AlterLogin = "--*ALTER LOGIN" + Dashes;

struct TraceCase : testsupport::NamedCase {
  std::string batch;
  std::string shown;  // empty: the batch itself
};

class TraceText : public testing::TestWithParam<TraceCase> {};

TEST_P(TraceText, HidesEveryBatchThatSetsAPassword) {
  const auto& c = GetParam();
  EXPECT_EQ(standin::traceText(c.batch), c.shown.empty() ? c.batch : c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, TraceText,
    testing::Values(
        TraceCase{"CreateLogin", "CREATE LOGIN clerk WITH PASSWORD = 'Clerk-pw-1'", CreateLogin},
        TraceCase{"AnyCaseUnicodeLiteralDoubledQuote", "create login [o'x] with password=N'it''s ''pw''', check_policy = off",
                  CreateLogin},
        TraceCase{"CommentsAndLineBreaksBetweenTheWords",
                  "create /* a /* nested */ comment */ login\r\n  clerk -- the clerk\n with password\n=\n'pw'", CreateLogin},
        TraceCase{"LaterStatementOfTheBatch", "select 1; select 'login' as password\ncreate login b with password = 'pw'",
                  CreateLogin},
        TraceCase{"AlterLoginPasswordAndOldPassword", "ALTER LOGIN clerk WITH PASSWORD = 'new' OLD_PASSWORD = 'old'",
                  AlterLogin},
        TraceCase{"AlterLoginOldPasswordAlone", "alter login clerk with old_password = 'old'", AlterLogin},
        TraceCase{"DynamicSql", "exec ('create login d with password = ''pw''')", CreateLogin},
        TraceCase{"DynamicSqlTwoLevelsDeep", "exec (N'exec (''alter login d with password = ''''pw'''''')')", AlterLogin},
        TraceCase{"UnclosedQuoteThatMentionsAPassword", "create login c with Password = 'pw", "--*" + Dashes},
        TraceCase{"WindowsLogin", "create login [QUORVEL\\alice] from windows", ""},
        TraceCase{"VariableForDynamicSql",
                  "declare @s nvarchar(max) = N'create login v with password = ''pw''' exec (@s)", CreateLogin},
        TraceCase{"PasswordWordWithoutALogin", "select 'password = y' as t, 1 as password", ""},
        TraceCase{"LoginWordsInsideAComment", "select 1 /* create login x with password = 'pw' */", ""},
        TraceCase{"UnclosedQuoteWithoutAPassword", "select 'abc", ""}),
    testsupport::caseName);

}  // namespace
