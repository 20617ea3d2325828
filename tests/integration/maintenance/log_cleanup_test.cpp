// The log cleanup through the real data-access layer and FreeTDS against the stand-in, judged by what the server
// holds afterwards.

#include "maintenance/log_cleanup.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "data_link_file.h"
#include "named_case.h"
#include "odbc_client.h"
#include "raised_error.h"
#include "server_databases.h"
#include "standin_server.h"
#include "tsql_quoting.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>

using maintenance::CheckListItem;
using maintenance::cleanLogs;
using testsupport::OdbcClient;
using testsupport::StandinServer;
using testsupport::bracketed;
using testsupport::errorOf;
using testsupport::errorRaised;
using testsupport::fileSize;
using testsupport::logSize;
using testsupport::recovery;

namespace {

class LogCleanup : public testing::Test {
 protected:
  void SetUp() override {
    dataaccess::initializeEnvironment();
    admin = std::make_unique<OdbcClient>(server.odbcConnectionString());
    ASSERT_TRUE(dir.isValid());
    useLogin("sa", server.saPassword());
  }

  void useLogin(const std::string& user, const std::string& password) {
    const std::filesystem::path udl = dir.path().toStdString() + "/test.udl";
    testsupport::writeDataLinkFile(udl, testsupport::sqlLoginInitString(server, user, password));
    query.setConnectionString(u"FILE NAME=" + text::fromUtf8(udl.string()));
  }

  // A database whose log (file_id 2), of that logical name, has grown well past its minimum size.
  void createWithGrownLog(const std::string& name, const std::string& logName, bool secondLog = false) {
    testsupport::createDatabase(*admin, name, testsupport::SizedFiles{logName, secondLog});
    testsupport::growLog(*admin, name, 20000);
  }

  std::u16string clean(const std::vector<CheckListItem>& items) { return cleanLogs(query, items); }

  StandinServer server;
  std::unique_ptr<OdbcClient> admin;
  QTemporaryDir dir;
  dataaccess::Query query;
};

TEST_F(LogCleanup, CheckedDatabasesEndInFullWithTheirLogShrunkInOneBatch) {
  createWithGrownLog("alpha", "alpha_log");
  createWithGrownLog("beta", "beta_log", /*secondLog=*/true);
  createWithGrownLog("gamma", "gamma_log");
  admin->run("ALTER DATABASE beta SET RECOVERY SIMPLE");
  const long alphaBefore = logSize(*admin, "alpha"), betaBefore = logSize(*admin, "beta");
  const long betaSecond = fileSize(*admin, "beta", 3), gammaBefore = logSize(*admin, "gamma");
  const size_t batchesBefore = server.journalBatches().size();

  const std::vector<CheckListItem> items{{u"gamma", false}, {u"beta", true}, {u"alpha", true}};
  EXPECT_EQ(clean(items), u"删除日志成功！！");
  const auto sent = server.journalBatchesSince(batchesBefore);
  ASSERT_EQ(sent.size(), 1u);
  // The server received the composed batch unchanged, through the layer and the driver; its text is pinned in
  // tests/unit/maintenance.
  EXPECT_EQ(sent[0], text::toUtf8(maintenance::LogCleanupBatch(maintenance::SelectedDatabaseList(items))));

  EXPECT_EQ(recovery(*admin, "alpha"), "FULL");
  EXPECT_EQ(recovery(*admin, "beta"), "FULL");  // SIMPLE before, FULL after
  EXPECT_LT(logSize(*admin, "alpha"), alphaBefore);
  EXPECT_LT(logSize(*admin, "beta"), betaBefore);
  EXPECT_EQ(fileSize(*admin, "beta", 3), betaSecond);  // only file_id 2 is shrunk
  EXPECT_EQ(logSize(*admin, "gamma"), gammaBefore);
  EXPECT_EQ(recovery(*admin, "gamma"), "FULL");
}

// A log created large shrinks below its creation size to its active part, and that becomes its minimum size,
// as SQL Server's TRUNCATEONLY does; only file_id 2 is touched.
TEST_F(LogCleanup, LogCreatedLargeShrinksBelowItsCreationSize) {
  admin->run("CREATE DATABASE wide ON (NAME = wide_data, SIZE = 8MB) "
             "LOG ON (NAME = wide_log, SIZE = 64MB), (NAME = wide_log2, SIZE = 8MB)");
  auto file = [&](int fileId) {
    const nlohmann::json state = server.state();
    for (const auto& d : state["databases"])
      if (d["name"] == "wide")
        for (const auto& f : d["files"])
          if (f["fileId"] == fileId) return std::pair<long, long>{f["size"], f["minimumSize"]};
    ADD_FAILURE() << "no file " << fileId;
    return std::pair<long, long>{};
  };
  ASSERT_EQ(file(2), (std::pair<long, long>{8192, 8192}));

  EXPECT_EQ(clean({{u"wide", true}}), u"删除日志成功！！");
  const auto [size, minimum] = file(2);
  EXPECT_LE(size, 4 * 128) << "at most 4 MB of 8-KB pages";
  EXPECT_EQ(minimum, size);
  EXPECT_EQ(logSize(*admin, "wide"), size);
  EXPECT_EQ(file(3), (std::pair<long, long>{1024, 1024}));
  EXPECT_EQ(recovery(*admin, "wide"), "FULL");
}

TEST_F(LogCleanup, NamesWithQuotesBracketsAndChineseAreProcessed) {
  const std::string names[] = {"O'Neil]s", "[odd]", "销售库"};
  createWithGrownLog(names[0], "it's_log");
  createWithGrownLog(names[1], "odd_log");
  createWithGrownLog(names[2], "销售库_log");
  long before[3];
  for (int i = 0; i < 3; ++i) {
    admin->run("ALTER DATABASE " + bracketed(names[i]) + " SET RECOVERY SIMPLE");
    before[i] = logSize(*admin, names[i]);
  }

  std::vector<CheckListItem> items;
  for (const auto& n : names) items.push_back({text::fromUtf8(n), true});
  EXPECT_EQ(clean(items), u"删除日志成功！！");

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recovery(*admin, names[i]), "FULL") << names[i];
    EXPECT_LT(logSize(*admin, names[i]), before[i]) << names[i];
  }
}

TEST_F(LogCleanup, LongestNameIsProcessedWhole) {
  const std::string name = std::string(120, 'n') + "]]]]]]]]";  // 128 characters, each "]" doubled when quoted
  createWithGrownLog(name, "long_log");
  admin->run("ALTER DATABASE " + bracketed(name) + " SET RECOVERY SIMPLE");
  const long before = logSize(*admin, name);

  EXPECT_EQ(clean({{text::fromUtf8(name), true}}), u"删除日志成功！！");
  EXPECT_EQ(recovery(*admin, name), "FULL");
  EXPECT_LT(logSize(*admin, name), before);
}

// The batch passes over a name the server has no database of; the text shown names it in place of the success.
TEST_F(LogCleanup, DatabaseNoLongerOnTheServerIsSkippedAndNamed) {
  createWithGrownLog("kept", "kept_log");
  const long before = logSize(*admin, "kept");
  EXPECT_EQ(clean({{u"dropped_meanwhile", true}, {u"kept", true}}),
            u"服务器上找不到数据库“dropped_meanwhile”，未清理它的日志！！");
  EXPECT_LT(logSize(*admin, "kept"), before);
  EXPECT_EQ(clean({{u"dropped_meanwhile", true}, {u"KEPT", true}, {u"renamed", true}}),
            u"服务器上找不到数据库“dropped_meanwhile”等 2 个数据库，未清理它们的日志！！");
}

TEST_F(LogCleanup, NothingCheckedIsTheServersSyntaxErrorAndChangesNothing) {
  createWithGrownLog("untouched", "untouched_log");
  admin->run("ALTER DATABASE untouched SET RECOVERY SIMPLE");
  const long before = logSize(*admin, "untouched");
  EXPECT_EQ(errorOf([&] { clean({{u"untouched", false}}); }), "Incorrect syntax near ')'");
  EXPECT_EQ(recovery(*admin, "untouched"), "SIMPLE");
  EXPECT_EQ(logSize(*admin, "untouched"), before);
}

// The databases come in the server's order by name: with every checked one refused, the error raised is the
// first database's in that order, not in the list's.
TEST_F(LogCleanup, DatabasesAreTakenInTheServersOrderByName) {
  createWithGrownLog("Zulu", "zulu_log");
  createWithGrownLog("alpha", "alpha_log");
  admin->run("ALTER DATABASE Zulu SET OFFLINE");
  admin->run("ALTER DATABASE alpha SET OFFLINE");
  EXPECT_EQ(errorOf([&] { clean({{u"Zulu", true}, {u"alpha", true}}); }),
            "Database 'alpha' cannot be opened because it is offline");
}

// A refusal for one database raises its error; the databases before it keep their new state, and so do those
// after it, since the server goes on with the batch after such an error and the batch is read to its end.
TEST_F(LogCleanup, RefusedDatabaseRaisesTheErrorWhileTheOthersAreCleaned) {
  for (const std::string n : {"a_first", "b_offline", "c_last"}) createWithGrownLog(n, n + "_log");
  admin->run("ALTER DATABASE a_first SET RECOVERY SIMPLE");
  admin->run("ALTER DATABASE c_last SET RECOVERY SIMPLE");
  admin->run("ALTER DATABASE b_offline SET OFFLINE");
  const long aBefore = logSize(*admin, "a_first"), cBefore = logSize(*admin, "c_last");

  EXPECT_THROW(clean({{u"c_last", true}, {u"b_offline", true}, {u"a_first", true}}), dataaccess::Error);
  EXPECT_EQ(recovery(*admin, "a_first"), "FULL");
  EXPECT_LT(logSize(*admin, "a_first"), aBefore);
  EXPECT_EQ(recovery(*admin, "c_last"), "FULL");
  EXPECT_LT(logSize(*admin, "c_last"), cBefore);
}

// The first result of the batch is the refusal (an offline database comes first): the rest of the batch must
// still run on the server, not be cancelled by the client.
TEST_F(LogCleanup, RefusedFirstDatabaseDoesNotCancelTheRest) {
  createWithGrownLog("a_offline", "a_log");
  createWithGrownLog("b_fine", "b_log");
  admin->run("ALTER DATABASE a_offline SET OFFLINE");
  admin->run("ALTER DATABASE b_fine SET RECOVERY SIMPLE");
  const long before = logSize(*admin, "b_fine");

  EXPECT_THROW(clean({{u"a_offline", true}, {u"b_fine", true}}), dataaccess::Error);
  EXPECT_EQ(recovery(*admin, "b_fine"), "FULL");
  EXPECT_LT(logSize(*admin, "b_fine"), before);
}

TEST_F(LogCleanup, LoginWithoutRightsInTheDatabaseGetsTheServersRefusal) {
  createWithGrownLog("guarded", "guarded_log");
  admin->run("ALTER DATABASE guarded SET RECOVERY SIMPLE");
  admin->run("CREATE LOGIN clerk WITH PASSWORD = 'Clerk-pw-1'");
  useLogin("clerk", "Clerk-pw-1");
  const auto error = errorRaised([&] { clean({{u"guarded", true}}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(text::toUtf8(error->message()),
            "The server principal \"clerk\" is not able to access the database \"guarded\" under the current "
            "security context");
  EXPECT_EQ(error->nativeError(), 916);
  EXPECT_EQ(recovery(*admin, "guarded"), "SIMPLE");
}

// A login that may open msdb but not alter it: the refusal of ALTER DATABASE is the action's error.
TEST_F(LogCleanup, LoginWithoutAlterRightGetsTheServersRefusal) {
  admin->run("CREATE LOGIN clerk WITH PASSWORD = 'Clerk-pw-1'");
  const std::string before = recovery(*admin, "msdb");
  useLogin("clerk", "Clerk-pw-1");
  // The refusal comes with its companion 5069 "ALTER DATABASE statement failed." in one step: the cause is raised.
  const auto error = errorRaised([&] { clean({{u"msdb", true}}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(text::toUtf8(error->message()),
            "User does not have permission to alter database 'msdb', the database does not exist, or the database "
            "is not in a state that allows access checks");
  EXPECT_EQ(error->nativeError(), 5011);
  EXPECT_EQ(recovery(*admin, "msdb"), before);
}

// A snapshot has no log file of its own: the lookup finds none, and the batch refuses it with an error of its own
// that names it, instead of running nothing for it in silence or taking the log name left by the database before.
TEST_F(LogCleanup, DatabaseWithoutALogFileIsRefusedByName) {
  createWithGrownLog("b_source", "b_source_log");
  createWithGrownLog("c_last", "c_last_log");
  admin->run("CREATE DATABASE a_snapshot ON (NAME = b_source_data, FILENAME = 'D:\\a_snapshot.ss') "
             "AS SNAPSHOT OF b_source");
  const long sourceBefore = logSize(*admin, "b_source"), lastBefore = logSize(*admin, "c_last");
  const auto error = errorRaised([&] { clean({{u"c_last", true}, {u"a_snapshot", true}, {u"b_source", true}}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(text::toUtf8(error->message()), "The log file of database 'a_snapshot' could not be found");
  EXPECT_EQ(error->nativeError(), 50000);
  EXPECT_LT(logSize(*admin, "b_source"), sourceBefore);
  EXPECT_LT(logSize(*admin, "c_last"), lastBefore);
  EXPECT_EQ(recovery(*admin, "a_snapshot"), "SIMPLE");
}

// A database that cannot be opened follows one whose log file is named like a file of the connection's own
// database (master's log, mastlog): the log name the first left must not be shrunk anywhere, and no database but
// the first may change.
struct Unopenable : testsupport::NamedCase {
  const char* enter;  // puts b_closed in its state
};

class CleanupBesideUnopenable : public LogCleanup, public testing::WithParamInterface<Unopenable> {};

TEST_P(CleanupBesideUnopenable, ChangesNoOtherDatabase) {
  createWithGrownLog("a_first", "mastlog");
  createWithGrownLog("b_closed", "b_closed_log");
  testsupport::growLog(*admin, "master", 20000);
  admin->run(GetParam().enter);
  auto others = [&] {
    nlohmann::json kept = nlohmann::json::array();
    const nlohmann::json state = server.state();
    for (const auto& d : state["databases"])
      if (d["name"] != "a_first") kept.push_back(d);
    return kept;
  };
  const nlohmann::json before = others();
  const long firstBefore = logSize(*admin, "a_first");

  EXPECT_THROW(clean({{u"a_first", true}, {u"b_closed", true}}), dataaccess::Error);
  EXPECT_EQ(others(), before);
  EXPECT_LT(logSize(*admin, "a_first"), firstBefore);
  EXPECT_EQ(recovery(*admin, "a_first"), "FULL");
}

INSTANTIATE_TEST_SUITE_P(
    States, CleanupBesideUnopenable,
    testing::Values(Unopenable{"Offline", "ALTER DATABASE b_closed SET OFFLINE"},
                    Unopenable{"Restoring", "BACKUP DATABASE b_closed TO DISK = 'D:\\b.bak' WITH INIT "
                                            "RESTORE DATABASE b_closed FROM DISK = 'D:\\b.bak' WITH REPLACE, "
                                            "NORECOVERY"}),
    testsupport::caseName);

TEST_F(LogCleanup, WithoutConnectionStringNothingIsSent) {
  dataaccess::Query fresh;
  const size_t before = server.journal().size();
  EXPECT_EQ(errorOf([&] { cleanLogs(fresh, {{u"master", true}}); }),
            "Missing Connection or ConnectionString");
  EXPECT_EQ(server.journal().size(), before);
}

}  // namespace
