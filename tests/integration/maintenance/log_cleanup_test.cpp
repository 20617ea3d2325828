// The log cleanup through the real data-access layer and FreeTDS against the stand-in, judged by what the server
// holds afterwards.

#include "maintenance/log_cleanup.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "data_link_file.h"
#include "named_case.h"
#include "odbc_client.h"
#include "raised_error.h"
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
using testsupport::quoted;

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

  // A database whose log (file_id 2) has grown well past its minimum size.
  void createDatabase(const std::string& name, const std::string& logName, bool secondLog = false) {
    std::string sql = "CREATE DATABASE " + bracketed(name) + " ON (NAME = " + bracketed(name + "_data") +
                      ", SIZE = 8MB) LOG ON (NAME = " + bracketed(logName) + ", SIZE = 8MB)";
    if (secondLog) sql += ", (NAME = " + bracketed(name + "_log2") + ", SIZE = 8MB)";
    admin->run(sql);
    admin->run("DBCC STANDIN_GROWLOG(" + quoted(name) + ", 20000)");
  }

  std::string recovery(const std::string& name) {
    return admin->scalar("select recovery_model_desc from sys.databases where name = " + quoted(name));
  }

  long fileSize(const std::string& name, int fileId) {
    return std::stol(admin->scalar("select size from " + bracketed(name) +
                                   ".sys.database_files where file_id = " + std::to_string(fileId)));
  }

  std::u16string clean(const std::vector<CheckListItem>& items) { return cleanLogs(query, items); }

  StandinServer server;
  std::unique_ptr<OdbcClient> admin;
  QTemporaryDir dir;
  dataaccess::Query query;
};

TEST_F(LogCleanup, CheckedDatabasesEndInFullWithTheirLogShrunkInOneBatch) {
  createDatabase("alpha", "alpha_log");
  createDatabase("beta", "beta_log", /*secondLog=*/true);
  createDatabase("gamma", "gamma_log");
  admin->run("ALTER DATABASE beta SET RECOVERY SIMPLE");
  const long alphaBefore = fileSize("alpha", 2), betaBefore = fileSize("beta", 2);
  const long betaSecond = fileSize("beta", 3), gammaBefore = fileSize("gamma", 2);
  const size_t batchesBefore = server.journalBatches().size();

  const std::vector<CheckListItem> items{{u"gamma", false}, {u"beta", true}, {u"alpha", true}};
  EXPECT_EQ(clean(items), u"删除日志成功！！");
  const auto sent = server.journalBatchesSince(batchesBefore);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], text::toUtf8(maintenance::LogCleanupBatch(maintenance::SelectedDatabaseList(items))));

  EXPECT_EQ(recovery("alpha"), "FULL");
  EXPECT_EQ(recovery("beta"), "FULL");  // SIMPLE before, FULL after
  EXPECT_LT(fileSize("alpha", 2), alphaBefore);
  EXPECT_LT(fileSize("beta", 2), betaBefore);
  EXPECT_EQ(fileSize("beta", 3), betaSecond);  // only file_id 2 is shrunk
  EXPECT_EQ(fileSize("gamma", 2), gammaBefore);
  EXPECT_EQ(recovery("gamma"), "FULL");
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
  EXPECT_EQ(fileSize("wide", 2), size);
  EXPECT_EQ(file(3), (std::pair<long, long>{1024, 1024}));
  EXPECT_EQ(recovery("wide"), "FULL");
}

TEST_F(LogCleanup, NamesWithQuotesBracketsAndChineseAreProcessed) {
  const std::string names[] = {"O'Neil]s", "[odd]", "销售库"};
  createDatabase(names[0], "it's_log");
  createDatabase(names[1], "odd_log");
  createDatabase(names[2], "销售库_log");
  long before[3];
  for (int i = 0; i < 3; ++i) {
    admin->run("ALTER DATABASE " + bracketed(names[i]) + " SET RECOVERY SIMPLE");
    before[i] = fileSize(names[i], 2);
  }

  std::vector<CheckListItem> items;
  for (const auto& n : names) items.push_back({text::fromUtf8(n), true});
  EXPECT_EQ(clean(items), u"删除日志成功！！");

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recovery(names[i]), "FULL") << names[i];
    EXPECT_LT(fileSize(names[i], 2), before[i]) << names[i];
  }
}

TEST_F(LogCleanup, LongestNameIsProcessedWhole) {
  const std::string name = std::string(120, 'n') + "]]]]]]]]";  // 128 characters, each "]" doubled when quoted
  createDatabase(name, "long_log");
  admin->run("ALTER DATABASE " + bracketed(name) + " SET RECOVERY SIMPLE");
  const long before = fileSize(name, 2);

  EXPECT_EQ(clean({{text::fromUtf8(name), true}}), u"删除日志成功！！");
  EXPECT_EQ(recovery(name), "FULL");
  EXPECT_LT(fileSize(name, 2), before);
}

TEST_F(LogCleanup, DatabaseNoLongerOnTheServerIsSkipped) {
  createDatabase("kept", "kept_log");
  const long before = fileSize("kept", 2);
  EXPECT_EQ(clean({{u"dropped_meanwhile", true}, {u"kept", true}}), u"删除日志成功！！");
  EXPECT_LT(fileSize("kept", 2), before);
  EXPECT_EQ(clean({{u"dropped_meanwhile", true}}), u"删除日志成功！！");
}

TEST_F(LogCleanup, NothingCheckedIsTheServersSyntaxErrorAndChangesNothing) {
  createDatabase("untouched", "untouched_log");
  admin->run("ALTER DATABASE untouched SET RECOVERY SIMPLE");
  const long before = fileSize("untouched", 2);
  EXPECT_EQ(errorOf([&] { clean({{u"untouched", false}}); }), "Incorrect syntax near ')'");
  EXPECT_EQ(recovery("untouched"), "SIMPLE");
  EXPECT_EQ(fileSize("untouched", 2), before);
}

// The databases come in the server's order by name: with every checked one refused, the error raised is the
// first database's in that order, not in the list's.
TEST_F(LogCleanup, DatabasesAreTakenInTheServersOrderByName) {
  createDatabase("Zulu", "zulu_log");
  createDatabase("alpha", "alpha_log");
  admin->run("ALTER DATABASE Zulu SET OFFLINE");
  admin->run("ALTER DATABASE alpha SET OFFLINE");
  EXPECT_EQ(errorOf([&] { clean({{u"Zulu", true}, {u"alpha", true}}); }),
            "Database 'alpha' cannot be opened because it is offline");
}

// A refusal for one database raises its error; the databases before it keep their new state, and so do those
// after it, since the server goes on with the batch after such an error and the batch is read to its end.
TEST_F(LogCleanup, RefusedDatabaseRaisesTheErrorWhileTheOthersAreCleaned) {
  for (const std::string n : {"a_first", "b_offline", "c_last"}) createDatabase(n, n + "_log");
  admin->run("ALTER DATABASE a_first SET RECOVERY SIMPLE");
  admin->run("ALTER DATABASE c_last SET RECOVERY SIMPLE");
  admin->run("ALTER DATABASE b_offline SET OFFLINE");
  const long aBefore = fileSize("a_first", 2), cBefore = fileSize("c_last", 2);

  EXPECT_THROW(clean({{u"c_last", true}, {u"b_offline", true}, {u"a_first", true}}), dataaccess::Error);
  EXPECT_EQ(recovery("a_first"), "FULL");
  EXPECT_LT(fileSize("a_first", 2), aBefore);
  EXPECT_EQ(recovery("c_last"), "FULL");
  EXPECT_LT(fileSize("c_last", 2), cBefore);
}

// The first result of the batch is the refusal (an offline database comes first): the rest of the batch must
// still run on the server, not be cancelled by the client.
TEST_F(LogCleanup, RefusedFirstDatabaseDoesNotCancelTheRest) {
  createDatabase("a_offline", "a_log");
  createDatabase("b_fine", "b_log");
  admin->run("ALTER DATABASE a_offline SET OFFLINE");
  admin->run("ALTER DATABASE b_fine SET RECOVERY SIMPLE");
  const long before = fileSize("b_fine", 2);

  EXPECT_THROW(clean({{u"a_offline", true}, {u"b_fine", true}}), dataaccess::Error);
  EXPECT_EQ(recovery("b_fine"), "FULL");
  EXPECT_LT(fileSize("b_fine", 2), before);
}

TEST_F(LogCleanup, LoginWithoutRightsInTheDatabaseGetsTheServersRefusal) {
  createDatabase("guarded", "guarded_log");
  admin->run("ALTER DATABASE guarded SET RECOVERY SIMPLE");
  admin->run("CREATE LOGIN clerk WITH PASSWORD = 'Clerk-pw-1'");
  useLogin("clerk", "Clerk-pw-1");
  const auto error = errorRaised([&] { clean({{u"guarded", true}}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(text::toUtf8(error->message()),
            "The server principal \"clerk\" is not able to access the database \"guarded\" under the current "
            "security context");
  EXPECT_EQ(error->nativeError(), 916);
  EXPECT_EQ(recovery("guarded"), "SIMPLE");
}

// A login that may open msdb but not alter it: the refusal of ALTER DATABASE is the action's error.
TEST_F(LogCleanup, LoginWithoutAlterRightGetsTheServersRefusal) {
  admin->run("CREATE LOGIN clerk WITH PASSWORD = 'Clerk-pw-1'");
  const std::string before = recovery("msdb");
  useLogin("clerk", "Clerk-pw-1");
  // The refusal comes with its companion 5069 "ALTER DATABASE statement failed." in one step: the cause is raised.
  const auto error = errorRaised([&] { clean({{u"msdb", true}}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(text::toUtf8(error->message()),
            "User does not have permission to alter database 'msdb', the database does not exist, or the database "
            "is not in a state that allows access checks");
  EXPECT_EQ(error->nativeError(), 5011);
  EXPECT_EQ(recovery("msdb"), before);
}

// A snapshot has no log file of its own: the lookup finds none, and the batch refuses it with an error of its own
// that names it, instead of running nothing for it in silence or taking the log name left by the database before.
TEST_F(LogCleanup, DatabaseWithoutALogFileIsRefusedByName) {
  createDatabase("b_source", "b_source_log");
  createDatabase("c_last", "c_last_log");
  admin->run("CREATE DATABASE a_snapshot ON (NAME = b_source_data, FILENAME = 'D:\\a_snapshot.ss') "
             "AS SNAPSHOT OF b_source");
  const long sourceBefore = fileSize("b_source", 2), lastBefore = fileSize("c_last", 2);
  const auto error = errorRaised([&] { clean({{u"c_last", true}, {u"a_snapshot", true}, {u"b_source", true}}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(text::toUtf8(error->message()), "The log file of database 'a_snapshot' could not be found");
  EXPECT_EQ(error->nativeError(), 50000);
  EXPECT_LT(fileSize("b_source", 2), sourceBefore);
  EXPECT_LT(fileSize("c_last", 2), lastBefore);
  EXPECT_EQ(recovery("a_snapshot"), "SIMPLE");
}

// A database that cannot be opened follows one whose log file is named like a file of the connection's own
// database (master's log, mastlog): the log name the first left must not be shrunk anywhere, and no database but
// the first may change.
struct Unopenable : testsupport::NamedCase {
  const char* enter;  // puts b_closed in its state
};

class CleanupBesideUnopenable : public LogCleanup, public testing::WithParamInterface<Unopenable> {};

TEST_P(CleanupBesideUnopenable, ChangesNoOtherDatabase) {
  createDatabase("a_first", "mastlog");
  createDatabase("b_closed", "b_closed_log");
  admin->run("DBCC STANDIN_GROWLOG('master', 20000)");
  admin->run(GetParam().enter);
  auto others = [&] {
    nlohmann::json kept = nlohmann::json::array();
    const nlohmann::json state = server.state();
    for (const auto& d : state["databases"])
      if (d["name"] != "a_first") kept.push_back(d);
    return kept;
  };
  const nlohmann::json before = others();
  const long firstBefore = fileSize("a_first", 2);

  EXPECT_THROW(clean({{u"a_first", true}, {u"b_closed", true}}), dataaccess::Error);
  EXPECT_EQ(others(), before);
  EXPECT_LT(fileSize("a_first", 2), firstBefore);
  EXPECT_EQ(recovery("a_first"), "FULL");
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
