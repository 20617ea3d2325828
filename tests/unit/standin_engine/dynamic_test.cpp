// Cursors and dynamic SQL: scopes, OUTPUT parameters, the DONE tokens a client sees.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

TEST_F(EngineTest, CursorWalksRowsFixedAtOpenInCollationOrder) {
  ok("create database zeta create database Alpha create database beta");
  auto r = run(
      "declare @n sysname, @seen nvarchar(max) = N'' "
      "declare c cursor for select name from sys.databases where name in ('zeta', 'Alpha', 'beta') order by name "
      "open c "
      "drop database zeta "  // rows are fixed at OPEN
      "fetch next from c into @n "
      "while @@fetch_status = 0 begin set @seen = @seen + @n + N';' fetch next from c into @n end "
      "select @seen, @@fetch_status close c deallocate c");
  EXPECT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.rows(), (std::vector<Strings>{{"Alpha;beta;zeta;", "-1"}}));
}

TEST_F(EngineTest, CursorMisuseIsAStatementError) {
  auto r = run(
      "fetch next from nosuch print 'a' "
      "declare c cursor for select name from sys.databases fetch next from c print 'b' "
      "open c fetch first from c "
      "declare c cursor for select 1 close c close c deallocate c deallocate c");
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{16916, 16917, 16911, 16915, 16917, 16916}));
  EXPECT_EQ(r.messages()[0].text, "A cursor with the name 'nosuch' does not exist.");
  EXPECT_EQ(r.messages()[2].text, "Cursor is not open.");
}

TEST_F(EngineTest, ScrollCursorMovesBothWays) {
  auto r = run(
      "declare @n sysname declare c scroll cursor for select name from sys.databases where database_id <= 3 "
      "order by database_id open c fetch last from c into @n select @n fetch prior from c into @n select @n "
      "fetch first from c into @n select @n fetch prior from c into @n select @@fetch_status close c deallocate c");
  EXPECT_EQ(r.column(0), (Strings{"model"}));
  EXPECT_EQ(r.column(1), (Strings{"tempdb"}));
  EXPECT_EQ(r.column(2), (Strings{"master"}));
  EXPECT_EQ(r.column(3), (Strings{"-1"}));
}

TEST_F(EngineTest, CursorOutlivesTheBatchAsSqlServersGlobalCursorsDo) {
  ok("declare c cursor for select name from sys.databases open c");
  auto r = run("declare c cursor for select 1");
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{16915}));
  ok("close c deallocate c");
}

// A LOCAL cursor goes with its batch, also with one that a cancel stops before it deallocates; it hides a GLOBAL
// one of the same name unless GLOBAL is asked for, and a dynamic batch does not see it (its OPEN opens the GLOBAL
// one).
TEST_F(EngineTest, LocalCursorGoesWithItsBatch) {
  RecordingReply stopped;
  stopped.cancel = [&] { return !stopped.messages().empty(); };
  session->execute("declare c cursor local scroll for select name from sys.databases open c print 'opened' "
                   "waitfor delay '00:00:05' close c deallocate c",
                   stopped);
  ASSERT_EQ(stopped.messageLines(), Strings{"0: opened"});
  ok("declare c cursor local for select name from sys.databases open c close c deallocate c");

  ok("declare c cursor for select N'global'");
  auto r = run("declare @v sysname declare c cursor local for select N'local' open c fetch next from c into @v "
               "select @v exec (N'open c') fetch next from global c into @v select @v "
               "close global c deallocate global c close c deallocate c");
  EXPECT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.column(0), Strings{"local"});
  EXPECT_EQ(r.column(1), Strings{"global"});
  EXPECT_EQ(run("deallocate c").errorNumbers(), (std::vector<int>{16916}));
}

TEST_F(EngineTest, DynamicBatchHasItsOwnScope) {
  auto r = run(
      "declare @s nvarchar(max) = N'use Sales declare @inner int = 5 select db_name(), @inner' "
      "exec (@s) select db_name() "
      "exec (N'select @s')");
  EXPECT_EQ(r.rows(0), (std::vector<Strings>{{"Sales", "5"}}));
  EXPECT_EQ(r.rows(1), (std::vector<Strings>{{"master"}}));
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{137})) << "the caller's variables are not visible inside";
  EXPECT_EQ(session->currentDatabase(), "master");
  // The context change and its return both reach the client.
  Strings changes;
  for (const auto& e : r.events)
    if (e.kind == Event::DatabaseChange) changes.push_back(e.oldDatabase + ">" + e.newDatabase);
  EXPECT_EQ(changes, (Strings{"master>Sales", "Sales>master"}));
}

TEST_F(EngineTest, SyntaxErrorInADynamicBatchStopsOnlyThatBatch) {
  auto r = run("exec (N'print ''inner'' select from') print 'outer' exec ('print ''parts''' + ' + ''joined''')");
  EXPECT_EQ(r.messageLines(),
            (Strings{"156: Incorrect syntax near the keyword 'from'.", "0: outer", "0: partsjoined"}));
}

// A dynamic batch that runs itself again: the 33rd level is refused, which ends the whole batch, and the
// session goes on.
TEST_F(EngineTest, DynamicBatchesNestAtMost32LevelsDeep) {
  const std::string self = "N'print @@nestlevel exec sp_executesql @s, N''@s nvarchar(200)'', @s'";
  auto r = run("declare @s nvarchar(200) = " + self + " exec sp_executesql @s, N'@s nvarchar(200)', @s print 'after'");
  auto lines = r.messageLines();
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[0], "0: 1");
  EXPECT_EQ(lines[31], "0: 32");
  EXPECT_EQ(lines[32], "217: Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).");
  EXPECT_EQ(scalar("select @@nestlevel"), "0");
}

TEST_F(EngineTest, ExecutesqlReturnsOutputParameters) {
  auto r = run(
      "declare @log varchar(255), @count int "
      "exec sp_executesql N'select @out = name from [Sales].sys.database_files where file_id = @id "
      "set @n = @@rowcount', N'@id int, @out varchar(255) output, @n int output', 2, @out = @log output, "
      "@n = @count output "
      "select @log, @count");
  EXPECT_TRUE(r.errorNumbers().empty()) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.rows(), (std::vector<Strings>{{"Sales_log", "1"}}));
  // Inner statements end with DONEINPROC, the call with its return status and DONEPROC.
  std::vector<standin::DoneKind> dones;
  for (const auto& e : r.events) {
    if (e.kind == Event::Done) dones.push_back(e.doneKind);
    if (e.kind == Event::Status) {
      EXPECT_EQ(e.status, 0);
    }
  }
  using standin::DoneKind;
  EXPECT_EQ(dones, (std::vector<DoneKind>{DoneKind::Done, DoneKind::DoneInProc, DoneKind::DoneInProc,
                                          DoneKind::DoneProc, DoneKind::Done}));
}

struct ExecutesqlRefusal : testsupport::NamedCase {
  const char* call;
  int number;
  const char* text;
};

class ExecutesqlRefusals : public EngineTest, public ::testing::WithParamInterface<ExecutesqlRefusal> {};

TEST_P(ExecutesqlRefusals, EndTheCallWithAnErrorAndLetTheBatchGoOn) {
  auto r = run(std::string("declare @v varchar(50) = 'select 1', @o int ") + GetParam().call + " print 'next'");
  ASSERT_EQ(r.messages().size(), 2u) << testing::PrintToString(r.messageLines());
  EXPECT_EQ(r.messages()[0].number, GetParam().number);
  EXPECT_EQ(r.messages()[0].text, GetParam().text);
  EXPECT_EQ(r.messages()[1].text, "next");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ExecutesqlRefusals,
    ::testing::Values(
        ExecutesqlRefusal{"VarcharStatement", "exec sp_executesql @v", 214,
                          "Procedure expects parameter '@statement' of type 'ntext/nchar/nvarchar'."},
        ExecutesqlRefusal{"OutputNotDeclared", "exec sp_executesql N'set @p = 1', N'@p int', @p = @o output", 8162,
                          "The formal parameter \"@p\" was not declared as an OUTPUT parameter, but the actual "
                          "parameter passed in requested output."},
        ExecutesqlRefusal{"MissingValue", "exec sp_executesql N'select @p', N'@p int'", 8178,
                          "The parameterized query '(@p int)select @p' expects the parameter '@p', which was not "
                          "supplied."},
        ExecutesqlRefusal{"UnknownParameter", "exec sp_executesql N'select 1', N'@p int', @q = 1", 8145,
                          "@q is not a parameter for procedure sp_executesql."},
        ExecutesqlRefusal{"UnknownProcedure", "exec sp_nosuch 1", 2812, "Could not find stored procedure 'sp_nosuch'."}),
    testsupport::caseName);

TEST_F(EngineTest, WaitforIsCancelledByTheClient) {
  auto r = RecordingReply();
  auto start = std::chrono::steady_clock::now();
  r.cancel = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200); };
  session->execute("print 'before' waitfor delay '00:00:30' create database AfterWait", r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(r.messageLines(), (Strings{"0: before"}));
  EXPECT_EQ(scalar("select count(*) from sys.databases where name = 'AfterWait'"), "0");
  auto bad = run("waitfor delay '25:00:00'");
  EXPECT_EQ(bad.errorNumbers(), (std::vector<int>{148}));
}

}  // namespace
}  // namespace enginetest
