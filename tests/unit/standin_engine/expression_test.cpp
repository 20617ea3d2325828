// Variables, assignment and expressions: types cut and narrow values as SQL Server does.

#include "engine_fixture.h"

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

struct ExprCase {
  const char* expr;
  const char* value;
};

void PrintTo(const ExprCase& c, std::ostream* os) { *os << c.expr; }

class Expressions : public EngineTest, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(Expressions, Evaluate) { EXPECT_EQ(scalar(std::string("select ") + GetParam().expr), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Functions, Expressions,
    ::testing::Values(
        ExprCase{"quotename(N'a]b')", "[a]]b]"}, ExprCase{"quotename('it''s', '''')", "'it''s'"},
        ExprCase{"isnull(quotename(replace(space(129), ' ', 'x')), 'NULL')", "NULL"},
        ExprCase{"'a' + null", "NULL"}, ExprCase{"isnull(null, 'b')", "b"},
        ExprCase{"replace('a-b-C', 'c', 'x')", "a-b-x"}, ExprCase{"len('ab  ')", "2"},
        ExprCase{"left(N'销售数据', 2) + right('abcdef', 2)", "销售ef"}, ExprCase{"substring('abcdef', 0, 3)", "ab"},
        ExprCase{"upper(N'mixed Case') + lower('ABC')", "MIXED CASEabc"},
        ExprCase{"convert(varchar(30), cast('2024-02-29 23:59:58' as datetime), 120)", "2024-02-29 23:59:58"},
        ExprCase{"convert(varchar(8), convert(datetime, '20240102'), 112)", "20240102"},
        ExprCase{"cast(7 as varchar(10)) + 'x'", "7x"}, ExprCase{"10 / 3 * 3 + 10 % 3", "10"},
        ExprCase{"case when 1 = 2 then 'a' when 2 = 2 then 'b' else 'c' end", "b"},
        ExprCase{"(select top 1 isnull(case when 1 = 2 then name end, 'none') from sys.databases)", "none"},
        ExprCase{"databasepropertyex('archive_simple', 'Recovery')", "SIMPLE"},
        ExprCase{"databasepropertyex('Sales', 'Status')", "ONLINE"},
        ExprCase{"isnull(databasepropertyex('nosuch', 'Status'), 'none')", "none"},
        ExprCase{"db_name(1) + ',' + cast(db_id('tempdb') as varchar(5))", "master,2"},
        ExprCase{"(select count(*) from sys.databases where name like 's%')", "2"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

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
