// The journal through a real client: readable by the server's owner alone, even when an earlier run left it
// readable by others, and with no password of the logins that batches create or change; the batches themselves
// run as sent.

#include "odbc_client.h"
#include "standin_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

using testsupport::OdbcClient;
using testsupport::StandinOptions;
using testsupport::StandinServer;

TEST(Journal, IsTheOwnersAloneAndHoldsNoPasswordThatABatchSets) {
  QTemporaryDir state;
  ASSERT_TRUE(state.isValid());
  StandinOptions options;
  options.stateDir = state.path().toStdString();
  const std::filesystem::path journal = options.stateDir / "journal.log";
  std::ofstream(journal) << "1 batch select 'left by an earlier run'\n";
  ASSERT_EQ(::chmod(journal.c_str(), 0644), 0);
  StandinServer server(options);

  OdbcClient sa(server.odbcConnectionString());
  sa.run("create /* the clerk */ login clerk\nwith password = N'Clerk''s-secret-1'");
  sa.run("select 1 as n; CREATE LOGIN auditor WITH PASSWORD = 'Auditor-secret-2'");
  sa.run("exec ('create login reader with password = ''Reader-secret-3''')");
  sa.run("alter login clerk with password = 'New-secret-4' old_password = 'Clerk''s-secret-1'");
  sa.run("select 'kept' as t");
  EXPECT_EQ(OdbcClient(server.odbcConnectionString("clerk", "New-secret-4")).scalar("select suser_sname()"),
            "clerk");
  EXPECT_EQ(OdbcClient(server.odbcConnectionString("reader", "Reader-secret-3")).scalar("select suser_sname()"),
            "reader");

  struct stat status {};
  ASSERT_EQ(::stat(journal.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::string dashes(40, '-');
  const std::vector<std::string> batches = server.journalBatches();
  EXPECT_EQ(std::count(batches.begin(), batches.end(), "--*CREATE LOGIN" + dashes), 3);
  EXPECT_EQ(std::count(batches.begin(), batches.end(), "--*ALTER LOGIN" + dashes), 1);
  EXPECT_NE(std::find(batches.begin(), batches.end(), "select 'kept' as t"), batches.end());
  EXPECT_NE(std::find(batches.begin(), batches.end(), "select 'left by an earlier run'"), batches.end());
  for (const std::string& line : server.journal()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}
