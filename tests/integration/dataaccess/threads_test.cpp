// The query object on several threads at once, each query with its own connection, as quorvel-cli works on several
// servers: every batch runs beside the others and sees only its own messages, and connections that point FreeTDS at
// a freetds.conf of their own (through the process's environment) are made beside those that do not.

#include "encryption_fixture.h"
#include "odbc_client.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using testing::Each;
using testing::HasSubstr;

namespace fs = std::filesystem;

class QueriesOnThreads : public EncryptionFixture {
 protected:
  QString linkFile(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)); }

  void writeLinkFile(const std::string& name, const testsupport::StandinServer& server,
                     const std::string& more = {}) const {
    testsupport::writeDataLinkFile(linkFile(name).toStdString(),
                                   testsupport::sqlLoginInitString(server) + (more.empty() ? "" : ";" + more));
  }

  // Runs work(i) for i in [0, count) on a thread each, all at once.
  template <typename Work>
  static void onThreads(int count, Work work) {
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) threads.emplace_back(work, i);
    for (std::thread& thread : threads) thread.join();
  }
};

// Each query connects and runs a backup that the server takes a second over, then reads a result: the six take
// little more than one second together, not six, and each query hears of its own database alone.
TEST_F(QueriesOnThreads, EachConnectsAndRunsItsBatchBesideTheOthers) {
  constexpr int count = 6;
  testsupport::StandinOptions options;
  options.delays = {"backup=1"};
  const testsupport::StandinServer server(options);
  fs::create_directories(server.stateDir() / "disks" / "D");
  testsupport::OdbcClient admin(server.odbcConnectionString());
  for (int i = 0; i < count; ++i) admin.run("CREATE DATABASE db" + std::to_string(i));
  writeLinkFile("MSSQL.udl", server);
  dataaccess::initializeEnvironment();
  const size_t loginsBefore = server.journalCount("login");

  std::vector<std::vector<QString>> heard(count);
  std::vector<QString> read(count), failures(count);
  QElapsedTimer timer;
  timer.start();
  onThreads(count, [&](int i) {
    const QString name = QStringLiteral("db%1").arg(i);
    dataaccess::Query query;
    query.setConnectionString(qtedge::toU16String(QStringLiteral("FILE NAME=") + linkFile("MSSQL.udl")));
    query.setMessageObserver(
        [&, i](const dataaccess::ServerMessage& message) { heard[i].push_back(qtedge::toQString(message.text)); });
    try {
      query.addSql(
          qtedge::toU16String(QStringLiteral("backup database %1 to disk = 'D:\\%1.bak' with init").arg(name)));
      query.execSQL();
      query.clearSql();
      query.addSql(
          qtedge::toU16String(QStringLiteral("select name from master..sysdatabases where name = '%1'").arg(name)));
      query.open();
      read[i] = qtedge::toQString(query.fieldByName(u"name"));
    } catch (const dataaccess::Error& e) {
      failures[i] = qtedge::toQString(e.message());
    }
  });
  const double seconds = double(timer.elapsed()) / 1000;

  EXPECT_THAT(failures, Each(QString()));
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("db%1").arg(i);
    EXPECT_EQ(read[i], name);
    ASSERT_FALSE(heard[i].empty()) << name.toStdString();
    for (const QString& text : heard[i]) {
      if (text.contains(u'\'')) {
        EXPECT_THAT(text.toStdString(), HasSubstr("'" + name.toStdString() + "'"));
      }
    }
    EXPECT_TRUE(fs::exists(server.stateDir() / "disks" / "D" / (name.toStdString() + ".bak")));
  }
  EXPECT_LT(seconds, 0.75 * count) << "the backups ran one after the other";
  EXPECT_EQ(server.journalCount("login") - loginsBefore, size_t(count));
}

// A data link that has the server's certificate checked connects through a freetds.conf of its own, which FreeTDS
// finds through FREETDSCONF, the whole process's: meanwhile the connections of other threads read the environment.
// Each kind of connection must end as it does alone (the stand-in's certificate is its own, so a checked one is
// refused as untrusted), and FREETDSCONF holds again what it held before.
TEST_F(QueriesOnThreads, ConnectionsWithAFreeTdsConfOfTheirOwnAreMadeBesideOthers) {
  constexpr int count = 8, rounds = 3;
  const testsupport::StandinServer server;
  writeLinkFile("plain.udl", server);
  writeLinkFile("checked.udl", server, "Use Encryption for Data=True");
  const std::string ownConf = dir_.filePath(QStringLiteral("own-freetds.conf")).toStdString();
  std::ofstream(ownConf) << "[global]\n";
  setenv("FREETDSCONF", ownConf.c_str(), 1);
  dataaccess::initializeEnvironment();

  std::vector<std::string> errors(count * rounds);
  onThreads(count, [&](int i) {
    for (int round = 0; round < rounds; ++round) {
      dataaccess::Query query;
      query.setConnectionString(
          qtedge::toU16String(QStringLiteral("FILE NAME=") + linkFile(i % 2 == 0 ? "plain.udl" : "checked.udl")));
      query.addSql(u"select name from master..sysdatabases");
      try {
        query.open();
      } catch (const dataaccess::Error& e) {
        errors[size_t(round * count + i)] = text::toUtf8(e.message());
      }
    }
  });

  const char* const untrusted = "的证书不受信任（使用者：CN=SSL_Self_Signed_Fallback；";
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < count; ++i) {
      const std::string& error = errors[size_t(round * count + i)];
      if (i % 2 == 0) {
        EXPECT_EQ(error, "") << "plain connection " << i << ", round " << round;
      } else {
        EXPECT_THAT(error, HasSubstr(untrusted)) << "checked connection " << i << ", round " << round;
      }
    }
  }
  const char* after = std::getenv("FREETDSCONF");
  EXPECT_EQ(after ? std::string(after) : std::string(), ownConf);
  unsetenv("FREETDSCONF");
  EXPECT_TRUE(runtimeFolderEmpty());
}

}  // namespace
