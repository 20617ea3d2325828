// Listing the server's databases through the machine's data link file, the real data-access layer and FreeTDS.

#include "connection/data_link.h"
#include "connection/database_list.h"

#include "dataaccess/error.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"
#include "text/unicode.h"
#include "maintenance/log_cleanup.h"
#include "data_link_file.h"
#include "odbc_client.h"
#include "standin_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using testsupport::StandinServer;

namespace {

namespace fs = std::filesystem;

struct RecordingNames : connection::DatabaseNames {
  void clear() override {
    names.clear();
    ++clears;
  }
  void append(const std::u16string& name) override { names.push_back(text::toUtf8(name)); }
  std::vector<std::string> names;
  int clears = 0;
};

class DatabaseList : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    dataaccess::initializeEnvironment();
  }

  void writeLink(const std::string& user = "sa", const std::string& password = {}) {
    testsupport::writeDataLinkFile(path, testsupport::sqlLoginInitString(server, user, password));
  }

  size_t logins() const { return server.journalCount("login"); }

  void expectError(const std::function<void()>& action, const QString& part) {
    try {
      action();
      FAIL() << "expected an error containing " << part.toStdString();
    } catch (const dataaccess::Error& e) {
      EXPECT_TRUE(qtedge::toQString(e.message()).contains(part)) << e.what();
    }
  }

  void list() { connection::listDatabases(query, names, qtedge::toU16String(dataLinkFile)); }

  QTemporaryDir folder;
  const QString dataLinkFile = folder.filePath(QStringLiteral("MSSQL.udl"));
  const fs::path path = dataLinkFile.toStdString();
  StandinServer server;
  dataaccess::Query query;
  RecordingNames names;
};

TEST_F(DatabaseList, NamesComeExactlyAsTheServerSendsThemInItsOrder) {
  testsupport::OdbcClient admin(server.odbcConnectionString());
  for (const char* name : {"cherry", "Banana", "apple", "with blank", "O'Neil", "x[y]]z", "销售库"})
    admin.run(std::string("CREATE DATABASE [") + name + "]");
  writeLink();

  list();
  const std::vector<std::string> expected{"apple",  "Banana", "cherry",     "master", "model", "msdb",
                                          "O'Neil", "tempdb", "with blank", "x[y]z",  "销售库"};
  EXPECT_EQ(names.names, expected);
  EXPECT_TRUE(query.isOpen());
}

TEST_F(DatabaseList, SecondListingRefillsOnTheSameConnectionWithOneBatchEach) {
  writeLink();
  const size_t batchesBefore = server.journalBatches().size();
  list();
  const auto first = names.names;
  list();
  EXPECT_EQ(names.names, first);
  EXPECT_EQ(names.clears, 2);
  EXPECT_EQ(logins(), 1u);
  const auto batches = server.journalBatches();
  ASSERT_EQ(batches.size() - batchesBefore, 2u);
  EXPECT_EQ(batches.back(), "select name from master..sysdatabases order by name");
  // Only the system databases on a server with no user database.
  EXPECT_EQ(first, (std::vector<std::string>{"master", "model", "msdb", "tempdb"}));
}

TEST_F(DatabaseList, NoDataLinkFileIsAnErrorNamingItAndCreatesNone) {
  expectError([&] { list(); }, dataLinkFile);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(names.names.empty());
  EXPECT_EQ(qtedge::toQString(query.connectionString()), QStringLiteral("FILE NAME=") + dataLinkFile);
}

TEST_F(DatabaseList, EmptyFileFailsUntilTheSettingsAreSaved) {
  std::ofstream{path};
  expectError([&] { list(); }, dataLinkFile);
  EXPECT_TRUE(names.names.empty());
  // The maintenance actions now show the connection's error, not a missing connection string.
  expectError([&] { maintenance::cleanLogs(query, {{u"master", true}}); }, dataLinkFile);

  writeLink();
  list();
  EXPECT_EQ(names.names.size(), 4u);
}

TEST_F(DatabaseList, WrongPasswordIsTheServersRefusal) {
  writeLink("sa", "not-the-password");
  expectError([&] { list(); }, QStringLiteral("Login failed for user 'sa'"));
  EXPECT_TRUE(names.names.empty());
}

TEST_F(DatabaseList, ServerNotListeningIsAConnectionError) {
  const int port = server.port();
  server.stop();  // nothing listens on that port any more
  testsupport::writeDataLinkFile(path, "Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=sa;"
                                       "Initial Catalog=master;Connect Timeout=3;Data Source=127.0.0.1," +
                                           std::to_string(port));
  EXPECT_THROW(list(), dataaccess::Error);
  EXPECT_TRUE(names.names.empty());
}

TEST_F(DatabaseList, DataLinkSavedAfterASuccessfulListingIsNotReadAgain) {
  writeLink();
  list();
  writeLink("sa", "changed-in-the-editor");
  list();
  EXPECT_EQ(names.names.size(), 4u);
  EXPECT_EQ(logins(), 1u);
}

}  // namespace
