// The whole batch is parsed before it runs: a batch with a syntax error runs nothing, and the error names the
// token as SQL Server does.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

// One rejected batch: the single error number and text it must produce, and the 1-based line that
// the message reports.
struct SyntaxCase : testsupport::NamedCase {
  const char* batch;
  int number;
  const char* text;
  int line;
};

class SyntaxErrors : public EngineTest, public ::testing::WithParamInterface<SyntaxCase> {};

// Any syntax or compile error must yield exactly one error message, no result sets, and a final
// DONE with the error flag.
TEST_P(SyntaxErrors, RunNothingAndNameTheToken) {
  const auto& c = GetParam();
  // The batch starts by creating a database: if anything ran, it would exist afterwards.
  auto r = run(std::string("create database Ran ") + c.batch);
  auto messages = r.messages();
  ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(messages[0].number, c.number);
  EXPECT_EQ(messages[0].text, c.text);
  EXPECT_EQ(messages[0].line, c.line);
  EXPECT_GT(messages[0].severity, 10);
  EXPECT_EQ(r.resultSets(), 0u);
  ASSERT_EQ(r.events.back().kind, Event::Done);
  EXPECT_TRUE(r.events.back().error);
  EXPECT_EQ(scalar("select count(*) from sys.databases where name = 'Ran'"), "0");
}

// Some cases show where the error is judged: a use before DECLARE is undeclared even though the
// declaration comes later, and duplicate names match case-insensitively. The number in
// -9223372036854775809 is reported without its sign; 9223372036854775808 is one above the largest
// bigint. 2048TB is 274877906944 pages, above the 2147483647 limit.
INSTANTIATE_TEST_SUITE_P(
    Batches, SyntaxErrors,
    ::testing::Values(
        SyntaxCase{"EmptyInList", "select name from master..sysdatabases where name in () order by name", 102,
                   "Incorrect syntax near ')'.", 1},
        SyntaxCase{"Keyword", "select name from where", 156, "Incorrect syntax near the keyword 'where'.", 1},
        SyntaxCase{"LaterLine", "print 'a'\nprint 'b'\nselect name from sys.databases where name = ", 102,
                   "Incorrect syntax near '='.", 3},
        SyntaxCase{"UnclosedQuote", "print 'abc", 105, "Unclosed quotation mark after the character string 'abc'.",
                   1},
        SyntaxCase{"UndeclaredVariable", "declare @a int set @b = 1", 137, "Must declare the scalar variable \"@b\".",
                   1},
        SyntaxCase{"VariableUsedBeforeDeclare", "set @a = 1 declare @a int", 137,
                   "Must declare the scalar variable \"@a\".", 1},
        SyntaxCase{"DuplicateVariable", "declare @a int declare @A int", 134,
                   "The variable name '@A' has already been declared. Variable names must be unique within a query "
                   "batch or stored procedure.",
                   1},
        SyntaxCase{"UnknownFunction", "select nosuchfn(1)", 195, "'nosuchfn' is not a recognized built-in function name.",
                   1},
        SyntaxCase{"BreakOutsideLoop", "break", 135,
                   "Cannot use a BREAK statement outside the scope of a WHILE statement.", 1},
        SyntaxCase{"TooLongVarchar", "declare @a varchar(9000)", 131,
                   "The size (9000) given to the type 'varchar' exceeds the maximum allowed for any data type (8000).",
                   1},
        SyntaxCase{"LengthOutOfRange", "declare @v varchar(99999999999999999999)", 1007,
                   "The number '99999999999999999999' is out of the range for numeric representation (maximum "
                   "precision 38).",
                   1},
        SyntaxCase{"FractionalLength", "declare @s varchar(.10)", 102, "Incorrect syntax near '.10'.", 1},
        SyntaxCase{"LiteralOutOfRange", "print 1\nselect -9223372036854775809", 1007,
                   "The number '9223372036854775809' is out of the range for numeric representation (maximum "
                   "precision 38).",
                   2},
        SyntaxCase{"LiteralOneAboveTheLargestBigint", "select 9223372036854775808", 1007,
                   "The number '9223372036854775808' is out of the range for numeric representation (maximum "
                   "precision 38).",
                   1},
        SyntaxCase{"FileSizeTooLarge",
                   "create database Big on (name = Big, filename = 'C:\\big.mdf', size = 9999999999999999MB)", 1842,
                   "The file size, max size cannot be greater than 2147483647 in units of a page size. The file "
                   "growth cannot be greater than 2147483647 in units of both page size and percentage.",
                   1},
        SyntaxCase{"GrowthTooLarge",
                   "create database Big on (name = Big, filename = 'C:\\big.mdf', filegrowth = 2048TB)", 1842,
                   "The file size, max size cannot be greater than 2147483647 in units of a page size. The file "
                   "growth cannot be greater than 2147483647 in units of both page size and percentage.",
                   1},
        SyntaxCase{"UnknownType", "declare @a strng", 2715, "Column, parameter, or variable #1: Cannot find data type strng.", 1},
        SyntaxCase{"ClientSideGo", "print 'a'\nGO\nprint 'b'", 102, "Incorrect syntax near 'GO'.", 2},
        SyntaxCase{"UnsupportedStatement", "insert into t values (1)", 40517,
                   "Keyword or statement option 'INSERT' is not supported by this server.", 1},
        SyntaxCase{"OptionThatWouldBeIgnored", "set fmtonly on", 40517,
                   "Keyword or statement option 'SET FMTONLY ON' is not supported by this server.", 1},
        SyntaxCase{"ExpressionAsProcedureArgument",
                   "declare @x int exec sp_executesql N'select 1', N'@p int', @p = @x + 1", 102,
                   "Incorrect syntax near '+'.", 1}),
    testsupport::caseName);

TEST_F(EngineTest, MissingDatabaseInUseFailsTheWholeBatch) {
  auto r = run("create database Ran\nuse NoSuchDb");
  EXPECT_EQ(r.messageLines(), (std::vector<std::string>{
                                  "911: Database 'NoSuchDb' does not exist. Make sure that the name is entered correctly."}));
  EXPECT_EQ(r.messages()[0].line, 2);
  EXPECT_EQ(scalar("select count(*) from sys.databases where name = 'Ran'"), "0");
}

// Comments nest, ]] inside brackets is one ], '' inside a string is one quote, and "quoted" = 1
// names the column with a double-quoted identifier.
TEST_F(EngineTest, IdentifiersLiteralsAndCommentsAreLexedAsSqlServerDoes) {
  auto r = run(
      "/* outer /* nested */ still comment */ select [a]]b] = N'it''s', 'x' -- trailing\n"
      "  as [second col], \"quoted\" = 1");
  ASSERT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  ASSERT_EQ(r.events[0].kind, Event::Columns);
  EXPECT_EQ(r.events[0].columns[0].name, "a]b");
  EXPECT_EQ(r.events[0].columns[1].name, "second col");
  EXPECT_EQ(r.events[0].columns[2].name, "quoted");
  // An N'' literal gives an nvarchar column, and a plain literal gives varchar.
  EXPECT_EQ(r.events[0].columns[0].type, standin::SqlType::NVarChar);
  EXPECT_EQ(r.events[0].columns[1].type, standin::SqlType::VarChar);
  EXPECT_EQ(r.rows(), (std::vector<std::vector<std::string>>{{"it's", "x", "1"}}));
}

}  // namespace
}  // namespace enginetest
