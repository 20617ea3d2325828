// The stand-in's wire protocol through real clients: FreeTDS's ODBC driver and tsql.

#include "odbc_client.h"
#include "raw_socket.h"
#include "standin_server.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>

using testsupport::OdbcClient;
using testsupport::connectionRefusal;
using testsupport::StandinServer;
using namespace std::chrono;

namespace {

std::string withVersion(std::string connection, const std::string& version) {
  const std::string from = "TDS_Version=7.4;";
  connection.replace(connection.find(from), from.size(), "TDS_Version=" + version + ";");
  return connection;
}

int count(const std::vector<std::string>& lines, const std::string& line) {
  return int(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

TEST(WireLogin, EveryVersionFromSevenOneToSevenFourLogsInRunsAndReportsErrors) {
  testsupport::StandinOptions options;
  options.clock = "2024-01-02 03:04:05";
  StandinServer server(options);
  for (const std::string version : {"7.1", "7.2", "7.3", "7.4"}) {
    SCOPED_TRACE("TDS " + version);
    OdbcClient client(withVersion(server.odbcConnectionString(), version));
    const auto row = client.rows("select 42 as n, N'caf\xc3\xa9 \xe4\xb8\xad' as t, getdate() as d").at(0);
    EXPECT_EQ(row.at(0), "42");
    EXPECT_EQ(row.at(1), "caf\xc3\xa9 \xe4\xb8\xad");
    EXPECT_EQ(row.at(2).substr(0, 16), "2024-01-02 03:04") << row.at(2);
    EXPECT_EQ(client.scalar("select name from sys.databases where name = N'master'"), "master");
    try {
      client.run("select name from nosuch_table");
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Invalid object name 'nosuch_table'"), std::string::npos) << e.what();
    }
  }
}

TEST(WireLogin, WrongPasswordOrUnknownLoginIsRefusedAndThePasswordIsNotJournaled) {
  StandinServer server;
  for (const std::string& user : {std::string("sa"), std::string("nobody")}) {
    const std::string why = connectionRefusal(server.odbcConnectionString(user, "Wrong-Pass-77"));
    EXPECT_NE(why.find("Login failed for user '" + user + "'."), std::string::npos) << why;
  }
  OdbcClient client(server.odbcConnectionString());
  EXPECT_EQ(client.scalar("select 1"), "1");
  const auto journal = server.journal();
  EXPECT_EQ(count(journal, "1 login tls=login"), 1) << "FreeTDS's default sends its login inside TLS";
  EXPECT_EQ(count(journal, "2 login tls=login"), 1);
  for (const auto& line : journal) {
    EXPECT_EQ(line.find("Wrong-Pass-77"), std::string::npos);
    EXPECT_EQ(line.find(server.saPassword()), std::string::npos);
  }
}

TEST(WireLogin, ADatabaseThatDoesNotExistRefusesTheLogin) {
  StandinServer server;
  std::string connection = server.odbcConnectionString();
  connection += "Database=nosuch_db;";
  const std::string why = connectionRefusal(connection);
  EXPECT_NE(why.find("Cannot open database"), std::string::npos) << why;
  OdbcClient client(server.odbcConnectionString());
  EXPECT_EQ(client.scalar("select 1"), "1");
}

TEST(WirePackets, SmallPacketsCarryALongBatchAndALargeResultIntact) {
  // FreeTDS never asks for less than 4096 bytes, so the server announces 512 on its own.
  testsupport::StandinOptions options;
  options.extraArguments = {"--packet-size", "512"};
  StandinServer server(options);
  const std::string dump = (server.stateDir() / "freetds.dump").string();
  OdbcClient client(server.odbcConnectionString() + "DumpFile=" + dump + ";");
  const std::string a(3000, 'a'), b(2500, 'b');
  const std::string batch = "select N'" + a + "' as a, N'" + b + "' as b\r\nselect N'x' as c";
  const auto rows = client.rows(batch);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{a, b}));

  std::ifstream trace(dump);
  const std::string traced((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  EXPECT_NE(traced.find("changing block size from 4096 to 512"), std::string::npos);
  const auto lines = server.journal();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "1 batch select N'" + a + "' as a, N'" + b + "' as b\\r\\nselect N'x' as c");
}

TEST(WireAttention, AQueryTimeOutCancelsALongWaitAndTheConnectionGoesOn) {
  StandinServer server;
  OdbcClient connection(server.odbcConnectionString());
  const auto start = steady_clock::now();
  const auto cancelled = connection.walk("waitfor delay '00:00:20'", 1);
  const auto took = steady_clock::now() - start;
  ASSERT_FALSE(cancelled.empty());
  EXPECT_EQ(cancelled[0].rc, SQL_ERROR);
  ASSERT_FALSE(cancelled[0].diagnostics.empty());
  EXPECT_EQ(cancelled[0].diagnostics[0].substr(0, 5), "HYT00") << cancelled[0].diagnostics[0];
  EXPECT_LT(took, seconds(5));

  const auto after = connection.walk("select 1", 5);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0].rows, (testsupport::Rows{{"1"}}));
  const auto journal = server.journal();
  EXPECT_EQ(count(journal, "1 attention"), 1) << "one attention for the time-out";
}

TEST(WireSessions, TwoConnectionsRunAtOnce) {
  StandinServer server;
  OdbcClient slow(server.odbcConnectionString());
  OdbcClient fast(server.odbcConnectionString());
  auto waiting = std::async(std::launch::async, [&] { slow.run("waitfor delay '00:00:02'"); });
  ASSERT_TRUE(server.waitForBatch("waitfor delay '00:00:02'")) << "the slow batch never reached the server";
  const auto start = steady_clock::now();
  EXPECT_EQ(fast.scalar("select db_name()"), "master");
  EXPECT_LT(steady_clock::now() - start, milliseconds(1500));
  EXPECT_EQ(waiting.wait_for(milliseconds(0)), std::future_status::timeout) << "the slow batch was still running";
  waiting.get();
}

TEST(WireSessions, RestartKeepsTheState) {
  StandinServer server;
  OdbcClient(server.odbcConnectionString()).run("create database WireKept");
  server.restart();
  EXPECT_EQ(OdbcClient(server.odbcConnectionString()).scalar("select name from sys.databases where name = 'WireKept'"),
            "WireKept");
}

TEST(WireBadInput, EndsThatConnectionOnlyAndTheServerServesTheNext) {
  StandinServer server;
  OdbcClient established(server.odbcConnectionString());
  using Bytes = std::vector<unsigned char>;
  const Bytes prelogin = {0x12, 0x01, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x10, 0xFF};
  const struct {
    const char* name;
    Bytes bytes;
    bool clientLeaves;
  } cases[] = {
      {"non-TDS client", Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '0', '\r', '\n'}, false},
      {"wrong length", Bytes{0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, false},
      {"PRELOGIN pointing outside itself", prelogin, false},
      {"truncated packet", Bytes{0x12, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      {"half-sent login", Bytes{0x10, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wiretest::RawSocket raw(server.port());
    raw.send(c.bytes);
    if (c.clientLeaves) raw.close();
    else EXPECT_TRUE(raw.closedByServer(3000));
    EXPECT_EQ(OdbcClient(server.odbcConnectionString()).scalar("select 1"), "1");
  }
  EXPECT_EQ(established.scalar("select 2"), "2");
}

TEST(WireClients, TsqlWorksAsASecondClient) {
  StandinServer server;
  OdbcClient first(server.odbcConnectionString());
  QProcess tsql;
  tsql.start("tsql", {"-H", "127.0.0.1", "-p", QString::number(server.port()), "-U", "sa", "-P",
                      QString::fromStdString(server.saPassword()), "-o", "q"});
  ASSERT_TRUE(tsql.waitForStarted(5000));
  tsql.write("select N'from tsql' as greeting\ngo\nselect name from nosuch_table\ngo\nexit\n");
  tsql.closeWriteChannel();
  ASSERT_TRUE(tsql.waitForFinished(20000));
  const std::string out = tsql.readAllStandardOutput().toStdString() + tsql.readAllStandardError().toStdString();
  EXPECT_NE(out.find("from tsql"), std::string::npos) << out;
  EXPECT_NE(out.find("Msg 208 (severity 16, state 1)"), std::string::npos) << out;
  EXPECT_EQ(first.scalar("select 3"), "3");
}

TEST(WireProgram, SigtermEndsItWithExitZeroAndBadArgumentsExitTwo) {
  {
    StandinServer server;
    OdbcClient idle(server.odbcConnectionString());  // an idle session does not keep the server from ending
    EXPECT_EQ(server.stop(), 0);
  }
  QTemporaryDir dir;
  QProcess bad;
  bad.start(QString::fromStdString(testsupport::standinExecutable()), {"--state", dir.path(), "--port", "x"});
  ASSERT_TRUE(bad.waitForFinished(5000));
  EXPECT_EQ(bad.exitCode(), 2);
  EXPECT_TRUE(bad.readAllStandardError().contains("usage: standin --state DIR"));
}
