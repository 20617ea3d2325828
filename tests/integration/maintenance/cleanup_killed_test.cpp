// A cleanup of many databases with the server killed (SIGKILL) half way: after a restart the server holds every
// database that it had shown finished in its new state, at most the one it was working on in SIMPLE, and nothing
// else changed.

#include "maintenance/log_cleanup.h"

#include "dataaccess/query.h"
#include "data_link_file.h"
#include "odbc_client.h"
#include "standin_server.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <map>
#include <signal.h>
#include <thread>

namespace {

using testsupport::StandinServer;

constexpr int DatabaseCount = 1500;

std::map<std::string, nlohmann::json> byName(const nlohmann::json& state) {
  std::map<std::string, nlohmann::json> out;
  for (const auto& d : state["databases"]) out[d["name"]] = d;
  return out;
}

long logSize(const nlohmann::json& db) { return db["files"][1]["size"]; }

// Cleaned: FULL again and its log shrunk.
bool cleaned(const nlohmann::json& db, const nlohmann::json& before) {
  return db["recovery"] == "FULL" && logSize(db) < logSize(before);
}

// The database as it was but for its recovery model, its log file's sizes and its log position, which the switch
// to SIMPLE moves.
nlohmann::json withoutLogAndRecovery(nlohmann::json db) {
  db.erase("recovery");
  db.erase("lsn");
  for (const char* field : {"size", "used", "minimumSize"}) db["files"][1].erase(field);
  return db;
}

TEST(CleanupKilled, FinishedDatabasesKeepTheirNewStateAndAtMostOneIsLeftInSimple) {
  dataaccess::initializeEnvironment();
  testsupport::StandinOptions options;
  options.delays = {"shrink=0.002"};  // room for the kill however fast the machine is
  StandinServer server(options);
  testsupport::OdbcClient admin(server.odbcConnectionString());
  // Names of one length, so that the server's order by name is the order they were made in.
  admin.run("declare @i int set @i = 0 declare @name nvarchar(20) declare @sql nvarchar(300) "
            "while @i < " + std::to_string(DatabaseCount) + " begin "
            "set @name = N'k' + cast(10000 + @i as nvarchar(10)) "
            "set @sql = N'create database ' + @name + N' dbcc standin_growlog(''' + @name + N''', 4000)' "
            "exec (@sql) set @i = @i + 1 end");
  const nlohmann::json before = server.state();
  std::vector<maintenance::CheckListItem> items;
  for (const auto& [name, db] : byName(before))
    if (name.starts_with("k")) items.push_back({text::fromUtf8(name), true});
  ASSERT_EQ(items.size(), DatabaseCount);

  QTemporaryDir dir;
  const std::filesystem::path udl = dir.path().toStdString() + "/test.udl";
  testsupport::writeDataLinkFile(udl, testsupport::sqlLoginInitString(server));
  dataaccess::Query query;
  query.setConnectionString(u"FILE NAME=" + text::fromUtf8(udl.string()));

  // The cleanup blocks this thread until its batch ends, so another one watches the state and kills the server.
  const auto old = byName(before);
  std::atomic<int> finishedSeen = -1;
  std::thread killer([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      int finished = 0;
      for (const auto& [name, db] : byName(server.state()))
        finished += name.starts_with("k") && cleaned(db, old.at(name));
      if (finished >= DatabaseCount / 10) {
        ::kill(pid_t(server.pid()), SIGKILL);
        finishedSeen = finished;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  EXPECT_ANY_THROW(maintenance::cleanLogs(query, items));
  killer.join();
  ASSERT_GE(finishedSeen, 0) << "the cleanup ended before the server could be killed";
  ASSERT_LT(finishedSeen, DatabaseCount);

  server.restart();
  nlohmann::json after = server.state();
  const auto now = byName(after);
  ASSERT_EQ(now.size(), old.size());
  // In the order the batch took them: the cleaned ones, perhaps the one in progress, then the untouched ones.
  int finished = 0, inProgress = 0, untouched = 0;
  for (const auto& [name, db] : now) {
    if (!name.starts_with("k")) {
      EXPECT_EQ(db, old.at(name)) << name;
      continue;
    }
    const nlohmann::json& was = old.at(name);
    EXPECT_EQ(withoutLogAndRecovery(db), withoutLogAndRecovery(was)) << name;
    if (db == was) {
      untouched++;
    } else if (cleaned(db, was)) {
      EXPECT_EQ(inProgress + untouched, 0) << name << " cleaned after one that was not";
      finished++;
    } else {
      EXPECT_EQ(db["recovery"], "SIMPLE") << name;
      EXPECT_EQ(untouched, 0) << name << " in progress after one untouched";
      inProgress++;
    }
  }
  EXPECT_GE(finished, finishedSeen);
  EXPECT_LE(inProgress, 1);
  EXPECT_GT(untouched, 0);
  for (const char* part : {"logins", "backups", "nextDatabaseId", "serverName", "codePage"})
    EXPECT_EQ(after[part], before[part]) << part;
}

}  // namespace
