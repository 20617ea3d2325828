// quorvel-cli verify against stand-ins whose backups quorvel-cli backup wrote: the chain each database's history
// holds, judged by the JSON report, the metrics file, the exit code, and the servers' journals and catalogues.

#include "cli_process.h"
#include "textfile_reader.h"

#include "data_link_file.h"
#include "odbc_client.h"
#include "standin_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using clitest::CliResult;
using clitest::runCli;
using testing::HasSubstr;
using testsupport::StandinServer;

namespace {

namespace fs = std::filesystem;

class Verify : public testing::Test {
 protected:
  StandinServer& addServer(const std::string& name, const std::vector<std::string>& databases) {
    servers[name] = std::make_unique<StandinServer>();
    StandinServer& server = *servers[name];
    fs::create_directories(server.stateDir() / "disks" / "D" / "SQLBAK");
    fs::create_directories(server.stateDir() / "disks" / "D" / "SCRATCH");
    testsupport::OdbcClient admin(server.odbcConnectionString());
    for (const std::string& database : databases) admin.run("CREATE DATABASE [" + database + "]");
    testsupport::writeDataLinkFile(link(name), testsupport::sqlLoginInitString(server));
    return server;
  }

  void backUp(const std::string& server, const std::string& kind, const QStringList& names) {
    QStringList arguments{"backup", "--data-link", QString::fromStdString(link(server)), "--kind",
                          QString::fromStdString(kind)};
    const CliResult result = runCli(arguments + names);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }

  // The JSON lines of the run by database: of the server that has it, where one has.
  static std::map<std::string, nlohmann::json> byDatabase(const std::string& out) {
    std::map<std::string, nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      const auto j = nlohmann::json::parse(line);
      auto& kept = lines[j.value("database", std::string())];
      if (kept.is_null() || kept["outcome"] == "not-found") kept = j;
    }
    return lines;
  }

  static std::vector<std::string> kinds(const nlohmann::json& line) {
    std::vector<std::string> out;
    for (const auto& f : line.value("files", nlohmann::json::array())) out.push_back(f.at("kind"));
    return out;
  }

  // The server's local path of a device that the history names as D:\SQLBAK\….
  static fs::path local(const StandinServer& server, const std::string& device) {
    return server.stateDir() / "disks" / "D" / "SQLBAK" / device.substr(std::string("D:\\SQLBAK\\").size());
  }

  fs::path folder() const { return fs::path(dir.path().toStdString()); }
  std::string link(const std::string& name) const { return (folder() / (name + ".udl")).string(); }

  QTemporaryDir dir;
  std::map<std::string, std::unique_ptr<StandinServer>> servers;
};

// Two servers: every kind of backup, a database never backed up, a chain whose middle log backup the history lost,
// and a differential whose file was damaged after it was written.
TEST_F(Verify, ProvesEachChainOfTheFleetAndReportsWhatFails) {
  StandinServer& a = addServer("a", {"sales", "stock", "never", "broken"});
  StandinServer& b = addServer("b", {"orders"});
  backUp("a", "full", {"sales", "stock", "broken"});
  backUp("a", "diff", {"sales"});
  backUp("a", "log", {"sales", "broken"});
  backUp("a", "log", {"sales", "broken"});
  backUp("a", "log", {"broken"});
  backUp("b", "full", {"orders"});
  backUp("b", "diff", {"orders"});
  {
    // The history forgets broken's first log backup, as when it was written elsewhere and its row deleted.
    SQLite::Database store((a.stateDir() / "state.sqlite").string(), SQLite::OPEN_READWRITE);
    store.exec("DELETE FROM backups WHERE id = (SELECT min(id) FROM backups WHERE database_name = 'broken' "
               "AND type = 'L')");
  }
  const std::string orderDiff =
      testsupport::OdbcClient(b.odbcConnectionString())
          .scalar("select top 1 physical_device_name from msdb.dbo.backupmediafamily order by media_set_id desc");
  {
    const fs::path file = local(b, orderDiff);
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
    bytes.put('#');
  }
  const size_t batchesBefore = a.journalBatches().size();
  const std::string metrics = (folder() / "verify.prom").string();
  const CliResult result =
      runCli({"verify", "--data-link", QString::fromStdString(link("a")), "--data-link",
              QString::fromStdString(link("b")), "--report", "json", "--metrics", QString::fromStdString(metrics),
              "sales", "stock", "never", "broken", "orders", "gone"});
  EXPECT_EQ(result.exitCode, 1) << result.err;

  // One batch for all the databases of a server.
  EXPECT_EQ(a.journalBatchesSince(batchesBefore).size(), 1u);
  auto lines = byDatabase(result.out);
  EXPECT_EQ(lines["sales"]["outcome"], "done") << lines["sales"];
  EXPECT_EQ(kinds(lines["sales"]), (std::vector<std::string>{"full", "diff", "log", "log"}));
  EXPECT_EQ(lines["sales"]["action"], "verify");
  EXPECT_EQ(lines["sales"]["backup_finish"], lines["sales"]["files"].back()["finish"]);
  EXPECT_EQ(lines["stock"]["outcome"], "done");
  EXPECT_EQ(kinds(lines["stock"]), (std::vector<std::string>{"full"}));
  EXPECT_EQ(lines["never"]["outcome"], "no-backup");
  EXPECT_EQ(lines["broken"]["outcome"], "chain-broken");
  EXPECT_EQ(kinds(lines["broken"]), (std::vector<std::string>{"full"}));
  EXPECT_EQ(lines["orders"]["outcome"], "refused") << lines["orders"];
  EXPECT_EQ(lines["orders"]["errors"][0]["number"], 3241);
  EXPECT_EQ(lines["gone"]["outcome"], "not-found");
  EXPECT_THAT(result.err, HasSubstr("The media family on device '" + orderDiff + "' is incorrectly formed."));

  std::ifstream in(metrics);
  const clitest::Textfile textfile =
      clitest::readTextfile({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  std::map<std::string, double> verified;
  for (const auto& sample : textfile.families.at("quorvel_backup_verified_timestamp_seconds").samples)
    verified[sample.labels.at("database") + "/" + sample.labels.at("kind")] = sample.value;
  EXPECT_EQ(verified.size(), 4u);  // sales: full, diff, log; stock: full
  EXPECT_TRUE(verified.contains("sales/log") && verified.contains("stock/full"));
  EXPECT_EQ(textfile.families.at("quorvel_verified_backup_age_seconds").samples.size(), 2u);
}

// A backup written WITH CHECKSUM and damaged afterwards fails VERIFYONLY WITH CHECKSUM with 3189.
TEST_F(Verify, ChecksumsAreAskedForWhereTheSetHasThem) {
  StandinServer& a = addServer("a", {"sales"});
  testsupport::OdbcClient(a.odbcConnectionString())
      .run("backup database sales to disk = N'D:\\SQLBAK\\sales_full.bak' with checksum");
  const fs::path file = local(a, "D:\\SQLBAK\\sales_full.bak");
  {
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
    bytes.put('#');
  }
  const CliResult result = runCli({"verify", "--data-link", QString::fromStdString(link("a")), "sales"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("Msg 3189"));
  EXPECT_THAT(a.journalBatches().back(), HasSubstr("with file = @position, checksum"));
}

// --restore-test: the scratch database made and dropped again, a damaged page found by CHECKDB, and a scratch name
// that is taken refused before anything is restored.
TEST_F(Verify, RestoreTestChecksTheChainInAScratchDatabase) {
  StandinServer& a = addServer("a", {"sales", "hurt", "clash"});
  testsupport::OdbcClient admin(a.odbcConnectionString());
  admin.run("dbcc standin_damagepage(hurt, 94)");
  backUp("a", "full", {"sales", "hurt", "clash"});
  backUp("a", "log", {"sales"});
  const std::string clashId = admin.scalar("select db_id('clash')");
  admin.run("create database quorvel_restore_test_" + clashId);
  const size_t restoresBefore = a.state()["restores"].size();

  const CliResult result = runCli({"verify", "--data-link", QString::fromStdString(link("a")), "--report", "json",
                                   "--restore-test", "D:\\SCRATCH", "sales", "hurt", "clash"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  auto lines = byDatabase(result.out);
  EXPECT_EQ(lines["sales"]["outcome"], "done") << result.err;
  EXPECT_EQ(kinds(lines["sales"]), (std::vector<std::string>{"full", "log"}));
  EXPECT_EQ(lines["hurt"]["outcome"], "refused");
  EXPECT_EQ(lines["hurt"]["errors"][0]["number"], 8928);
  EXPECT_EQ(lines["clash"]["outcome"], "refused");
  EXPECT_THAT(lines["clash"].value("reason", std::string()), HasSubstr("exists already"));

  // Restored and gone again: sales's full and log, hurt's full; nothing of clash.
  const nlohmann::json state = a.state();
  EXPECT_EQ(state["restores"].size() - restoresBefore, 3u);
  for (const auto& restore : state["restores"])
    EXPECT_THAT(restore["destination"].get<std::string>(), testing::StartsWith("quorvel_restore_test_"));
  std::vector<std::string> names;
  for (const auto& database : state["databases"]) names.push_back(database["name"]);
  EXPECT_THAT(names, testing::Contains("quorvel_restore_test_" + clashId));
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.starts_with("quorvel_restore_test_"); }),
            1);
}

}  // namespace
