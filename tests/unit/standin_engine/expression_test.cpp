// Variables, assignment and expressions: types cut and narrow values as SQL Server does.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

TEST_F(EngineTest, AssignmentCutsToTheDeclaredLengthAndNarrowsVarchar) {
  std::string thousand(1000, 'x');
  EXPECT_EQ(scalar("declare @long nvarchar(555) set @long = N'" + thousand + "' select len(@long)"), "555");
  EXPECT_EQ(scalar("declare @v varchar(255) set @v = N'销售数据' select @v"), "????");
  EXPECT_EQ(scalar("declare @n nvarchar(255) set @n = N'销售数据' select @n"), "销售数据");
  EXPECT_EQ(scalar("declare @v varchar(20) set @v = N'Café Ünïcode €' select @v"), "Café Ünïcode €")
      << "Windows-1252 holds these";
  EXPECT_EQ(scalar("declare @one varchar set @one = 'abc' select @one"), "a");
  EXPECT_EQ(scalar("declare @i int = '42' select @i + 1"), "43");
  EXPECT_EQ(scalar("declare @c char(4) = 'ab' select @c + '|'"), "ab  |");
}

TEST_F(EngineTest, SelectAssignmentKeepsTheLastRowAndNoRowKeepsTheValue) {
  EXPECT_EQ(scalar("declare @n sysname select @n = name from sys.databases where database_id < 4 order by name "
                   "select @n"),
            "tempdb");
  EXPECT_EQ(scalar("declare @n sysname = 'kept' select @n = name from sys.databases where name = 'none' select @n"),
            "kept");
  auto r = run("declare @n sysname select @n = name from sys.databases where database_id = 1");
  EXPECT_EQ(r.resultSets(), 0u);
  EXPECT_EQ(r.events.back().count, 1);
}

struct ExprCase : testsupport::NamedCase {
  const char* expr;
  const char* value;
};

void PrintTo(const ExprCase& c, std::ostream* os) { *os << c.expr; }

class Expressions : public EngineTest, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(Expressions, Evaluate) { EXPECT_EQ(scalar(std::string("select ") + GetParam().expr), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Functions, Expressions,
    ::testing::Values(
        ExprCase{"QuoteNameDoublesTheClosingBracket", "quotename(N'a]b')", "[a]]b]"},
        ExprCase{"QuoteNameWithAQuote", "quotename('it''s', '''')", "'it''s'"},
        ExprCase{"QuoteNameOfMoreThan128CharactersIsNull",
                 "isnull(quotename(replace(space(129), ' ', 'x')), 'NULL')", "NULL"},
        ExprCase{"ConcatenationWithNullIsNull", "'a' + null", "NULL"},
        ExprCase{"IsNullOfNull", "isnull(null, 'b')", "b"},
        ExprCase{"ReplaceIgnoresCase", "replace('a-b-C', 'c', 'x')", "a-b-x"},
        ExprCase{"LenIgnoresTrailingBlanks", "len('ab  ')", "2"},
        ExprCase{"LeftAndRight", "left(N'销售数据', 2) + right('abcdef', 2)", "销售ef"},
        ExprCase{"SubstringFromBeforeTheStart", "substring('abcdef', 0, 3)", "ab"},
        ExprCase{"UpperAndLower", "upper(N'mixed Case') + lower('ABC')", "MIXED CASEabc"},
        ExprCase{"DatetimeInStyle120",
                 "convert(varchar(30), cast('2024-02-29 23:59:58' as datetime), 120)", "2024-02-29 23:59:58"},
        ExprCase{"DatetimeInStyle112", "convert(varchar(8), convert(datetime, '20240102'), 112)", "20240102"},
        ExprCase{"CastOfANumber", "cast(7 as varchar(10)) + 'x'", "7x"},
        ExprCase{"IntegerArithmetic", "10 / 3 * 3 + 10 % 3", "10"},
        ExprCase{"SearchedCase", "case when 1 = 2 then 'a' when 2 = 2 then 'b' else 'c' end", "b"},
        ExprCase{"CaseWithoutElseInASubquery",
                 "(select top 1 isnull(case when 1 = 2 then name end, 'none') from sys.databases)", "none"},
        ExprCase{"RecoveryModel", "databasepropertyex('archive_simple', 'Recovery')", "SIMPLE"},
        ExprCase{"DatabaseState", "databasepropertyex('Sales', 'Status')", "ONLINE"},
        ExprCase{"PropertyOfAMissingDatabase", "isnull(databasepropertyex('nosuch', 'Status'), 'none')", "none"},
        ExprCase{"DatabaseNameAndId", "db_name(1) + ',' + cast(db_id('tempdb') as varchar(5))", "master,2"},
        ExprCase{"CountInASubquery", "(select count(*) from sys.databases where name like 's%')", "2"},
        ExprCase{"SmallestBigint", "-9223372036854775808", "-9223372036854775808"},
        ExprCase{"LargestBigint", "9223372036854775807", "9223372036854775807"}),
    testsupport::caseName);

TEST_F(EngineTest, ConversionFailureStopsTheBatchButDivideByZeroDoesNot) {
  auto r = run("declare @i int set @i = 1 / 0 print 'next' set @i = 'abc' print 'never'");
  EXPECT_EQ(r.messageLines(),
            (Strings{"8134: Divide by zero error encountered.", "0: next",
                     "245: Conversion failed when converting the varchar value 'abc' to data type int."}));
}

TEST_F(EngineTest, RaiserrorAndPrintReachTheClientInOrder) {
  auto r = run("print 'one' raiserror('bad %s %d', 16, 3, 'thing', 7) select @@error raiserror('note', 5, 1)");
  auto m = r.messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].number, 50000);
  EXPECT_EQ(m[1].text, "bad thing 7");
  EXPECT_EQ(m[1].severity, 16);
  EXPECT_EQ(m[1].state, 3);
  EXPECT_EQ(m[2].severity, 5);
  EXPECT_EQ(r.rows(), (std::vector<Strings>{{"50000"}}));
}

}  // namespace
}  // namespace enginetest
