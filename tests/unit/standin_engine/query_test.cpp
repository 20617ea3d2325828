// SELECT over the catalog views: filtering, the collation's order, names of one to three parts, and the context
// functions.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

// Names are stored with the case they were created with, matched in the IN list ignoring case, and
// ordered ignoring case.
TEST_F(EngineTest, NamesSortAndCompareCaseInsensitively) {
  ok("create database cherry create database apple create database Banana");
  EXPECT_EQ(run("select name from master..sysdatabases where name in ('CHERRY', 'banana', 'Apple') order by name")
                .column(),
            (Strings{"apple", "Banana", "cherry"}));
  // LIKE ignores case too: 'b%' matches Banana and 'APPLE' matches apple, and DESC puts Banana
  // first.
  EXPECT_EQ(run("select name from sys.databases where name like 'b%' or name = 'APPLE' order by name desc").column(),
            (Strings{"Banana", "apple"}));
}

// One WHERE clause pasted into the query, and the names it must return ordered by the first
// column.
struct WhereCase : testsupport::NamedCase {
  const char* where;
  Strings names;
};

// Makes gtest show the WHERE text when a case fails.
void PrintTo(const WhereCase& c, std::ostream* os) { *os << c.where; }

class WhereClauses : public EngineTest, public ::testing::WithParamInterface<WhereCase> {};

TEST_P(WhereClauses, FilterTheCatalog) {
  auto r = run(std::string("select name from master.dbo.sysdatabases where ") + GetParam().where + " order by 1");
  EXPECT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.column(), GetParam().names);
}

// NULL never matches in IN, so null entries add nothing. dbid < 7 keeps inventory (6) and Sales
// (5) once the four system names are excluded. BETWEEN 2 AND 3 gives tempdb and model, listed by
// name.
INSTANTIATE_TEST_SUITE_P(
    Predicates, WhereClauses,
    ::testing::Values(
        WhereCase{"InListWithAQuoteAndAMissingName", "name in ('Sales', 'O''Neil', 'gone')", {"O'Neil", "Sales"}},
        WhereCase{"NotInAndAComparison", "name not in ('master', 'model', 'msdb', 'tempdb') and dbid < 7",
                  {"inventory", "Sales"}},
        WhereCase{"LikeWithAnEscapedBracket", "name like '%[[]2024]'", {"Stock [2024]"}},
        WhereCase{"LikeOrAUnicodeName", "name like 'ms%' or name = N'销售数据'", {"msdb", "销售数据"}},
        WhereCase{"NotAndIsNull", "not (dbid > 1) or name is null", {"master"}},
        WhereCase{"BetweenAndIsNotNull", "dbid between 2 and 3 and filename is not null", {"model", "tempdb"}},
        WhereCase{"TrailingBlanksIgnored", "name = 'sales   '", {"Sales"}},
        // a varchar literal has lost the characters already
        WhereCase{"VarcharLiteralOfChineseCharacters", "name = '销售数据'", {}},
        WhereCase{"ExistsOfNoRow", "exists (select 1 from sys.databases where name = 'nosuch')", {}},
        WhereCase{"InListOfCasesBlanksAndNull", "name in (N'SALES', null, N'sales  ', N'销售数据', 'Sales')",
                  {"Sales", "销售数据"}},
        WhereCase{"QualifiedColumn", "sysdatabases.name in (N'inventory', N'gone')", {"inventory"}},
        WhereCase{"InListAndAFalseCondition", "name in (N'Sales') and dbid > 100", {}},
        WhereCase{"InListOfNullOnly", "name in (null)", {}}),
    testsupport::caseName);

// Looked up by name, the rows come in the catalog's order as a full read gives them.
TEST_F(EngineTest, NamesLookedUpComeInTheCatalogsOrder) {
  // The result follows database ids (master 1, Sales 5, inventory 6), not the order the names were
  // written in the IN list.
  EXPECT_EQ(run("select name from sys.databases where name in (N'inventory', N'master', N'Sales')").column(),
            (Strings{"master", "Sales", "inventory"}));
}

// The backup history of one file name, as the backup batch asks for it before each backup: found whichever side
// of "=" the column stands and however the name's case and trailing blanks differ.
TEST_F(EngineTest, HistoryOfOneDeviceIsFoundAsTheCollationCompares) {
  // The three backups make media sets 1, 2 and 3; sets 1 and 3 differ only in case.
  ok("backup database Sales to disk = 'D:\\SQLBAK\\One.bak' "
     "backup database inventory to disk = 'D:\\SQLBAK\\Two.bak' "
     "backup database inventory to disk = 'D:\\SQLBAK\\ONE.BAK'");
  // @f is lower case with trailing blanks, yet it must match both One.bak and ONE.BAK.
  const std::string f = "declare @f nvarchar(260) set @f = N'd:\\sqlbak\\one.bak  ' ";
  EXPECT_EQ(run(f + "select media_set_id from msdb.dbo.backupmediafamily where physical_device_name = @f").column(),
            (Strings{"1", "3"}));
  // With the variable on the left of "=", the same two rows are counted.
  EXPECT_EQ(run(f + "select count(*) from msdb.dbo.backupmediafamily where @f = physical_device_name").column(),
            (Strings{"2"}));
  EXPECT_EQ(run("select media_set_id from msdb.dbo.backupmediafamily "
                "where physical_device_name = N'D:\\SQLBAK\\Two.bak'").column(),
            (Strings{"2"}));
  EXPECT_EQ(run("select media_set_id from msdb.dbo.backupmediafamily where physical_device_name = N'nowhere'").column(),
            (Strings{}));
}

// Ten databases exist in the fixture; one- and two-part names resolve in the current database, and
// three-part names in the one they name.
TEST_F(EngineTest, ViewsAnswerByOneTwoAndThreePartNames) {
  EXPECT_EQ(scalar("select count(*) from sysdatabases"), "10");
  EXPECT_EQ(scalar("select count(*) from master..sysdatabases"), "10");
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'inventory'"), "FULL");
  EXPECT_EQ(scalar("select state_desc from master.sys.databases where database_id = 1"), "ONLINE");
  // A bracketed name with a quote works as the first part; the data file has the database's own
  // name, and the log file has _log added.
  EXPECT_EQ(run("select file_id, type_desc, name from [O'Neil].sys.database_files order by file_id").rows(),
            (std::vector<Strings>{{"1", "ROWS", "O'Neil"}, {"2", "LOG", "O'Neil_log"}}));
  ok("use Sales");
  EXPECT_EQ(scalar("select name from sys.database_files where type_desc = 'LOG'"), "Sales_log");
  ok("use msdb");
  EXPECT_EQ(scalar("select count(*) from dbo.backupset"), "0");
  EXPECT_EQ(scalar("select count(*) from backupmediafamily"), "0");
}

// Unlike syntax errors, 208 is raised while running, so 'before' is printed but nothing after the
// failing statement runs.
TEST_F(EngineTest, UnknownObjectsAndColumnsStopTheBatch) {
  auto r = run("print 'before' select * from sys.nosuch print 'after'");
  EXPECT_EQ(r.messageLines(), (Strings{"0: before", "208: Invalid object name 'sys.nosuch'."}));
  r = run("select nosuchcolumn from sys.databases print 'after'");
  EXPECT_EQ(r.messageLines(), (Strings{"207: Invalid column name 'nosuchcolumn'."}));
  // backupset exists only in msdb, so naming it under master gives 208.
  r = run("select * from master..backupset");
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{208})) << "backup history lives in msdb only";
}

// Three events for one row: the columns, the row, and the DONE with its count. An unaliased
// expression column has an empty name.
TEST_F(EngineTest, ResultSetsCarryTypesNamesAndCounts) {
  auto r = run("select name, database_id as id, 'x' + name from sys.databases where database_id = 1");
  ASSERT_EQ(r.events.size(), 3u);
  const auto& cols = r.events[0].columns;
  EXPECT_EQ(cols[0].name, "name");
  EXPECT_EQ(cols[0].type, standin::SqlType::NVarChar);
  EXPECT_EQ(cols[1].name, "id");
  EXPECT_EQ(cols[1].type, standin::SqlType::Int);
  EXPECT_EQ(cols[2].name, "");
  EXPECT_EQ(r.events[2].count, 1);
  r = run("set nocount on select name from sys.databases");
  EXPECT_EQ(r.events.back().count, std::nullopt) << "NOCOUNT suppresses the count";
  r = run("set nocount off select name from sys.databases where 1 = 0");
  EXPECT_EQ(r.resultSets(), 1u) << "an empty result still has its columns";
  EXPECT_EQ(r.events.back().count, 0);
}

// USE takes the name in any case, but db_name() and the 5701 message use the catalog's case,
// 'Sales', and db_id('SALES') returns 5.
TEST_F(EngineTest, ContextFunctionsAndUse) {
  EXPECT_EQ(scalar("select db_name()"), "master");
  EXPECT_EQ(scalar("select @@spid"), "51");
  EXPECT_NE(scalar("select @@version").find("Microsoft SQL Server"), std::string::npos);
  auto r = run("use sales select db_name(), db_id('SALES')");
  EXPECT_EQ(r.messageLines(), (Strings{"5701: Changed database context to 'Sales'."}));
  ASSERT_EQ(r.events[0].kind, Event::DatabaseChange);
  EXPECT_EQ(r.events[0].newDatabase, "Sales");
  EXPECT_EQ(r.events[0].oldDatabase, "master");
  EXPECT_EQ(r.rows(), (std::vector<Strings>{{"Sales", "5"}}));
  EXPECT_EQ(session->currentDatabase(), "Sales");
}

// Starts the server with a fixed clock so that getdate() can be checked.
class ClockTest : public EngineTest {
  standin::ServerOptions options() override {
    auto o = EngineTest::options();
    o.clock = "2017-11-23 14:05:09";
    return o;
  }
};

TEST_F(ClockTest, GetdateStartsAtTheGivenClockAndRunsOn) {
  // Style 120 gives 'yyyy-mm-dd hh:mi:ss'; the replaces strip '-', ' ' and ':' to leave fourteen
  // digits.
  std::string stamp = scalar("select replace(replace(replace(convert(varchar, getdate(), 120), '-', ''), ' ', ''), ':', '')");
  // The clock keeps running, so a one-second tick between start and query is allowed.
  EXPECT_TRUE(stamp == "20171123140509" || stamp == "20171123140510") << stamp;
  EXPECT_EQ(scalar("select convert(varchar(10), getdate(), 120)"), "2017-11-23");
}

}  // namespace
}  // namespace enginetest
