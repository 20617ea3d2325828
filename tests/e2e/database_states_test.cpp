// The window over a server with one database of each state the maintenance statements cannot work on, between
// two they can: the cleanup and the backup of them all, what the user sees, and what changed on the server.

#include "road_fixture.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

const char* const Fine[] = {"a_fine", "z_fine"};
const char* const Unworkable[] = {"b_offline", "c_read_only", "d_restoring", "e_snapshot", "f_emergency", "g_single"};

class DatabaseStatesEndToEnd : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    startServer();
    for (const char* name : {"a_fine", "b_offline", "c_read_only", "d_restoring", "f_emergency", "g_single", "z_fine"}) {
      admin->run(std::string("CREATE DATABASE ") + name);
      admin->run(std::string("DBCC STANDIN_GROWLOG('") + name + "', 20000)");
    }
    admin->run("BACKUP DATABASE d_restoring TO DISK = 'D:\\d.bak' WITH INIT "
               "RESTORE DATABASE d_restoring FROM DISK = 'D:\\d.bak' WITH REPLACE, NORECOVERY "
               "CREATE DATABASE e_snapshot ON (NAME = a_fine, FILENAME = 'D:\\e.ss') AS SNAPSHOT OF a_fine "
               "ALTER DATABASE b_offline SET OFFLINE ALTER DATABASE c_read_only SET READ_ONLY "
               "ALTER DATABASE f_emergency SET EMERGENCY ALTER DATABASE g_single SET SINGLE_USER");
    admin->run("USE g_single");  // another user holds the single-user database
    fs::create_directories(server->stateDir() / "disks" / "D" / "SQLBAK");
    writeDataLink();
    QTest::mouseClick(window->连接数据库, Qt::LeftButton);
    ASSERT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
    for (const char* name : Fine) check(QString::fromLatin1(name));
    for (const char* name : Unworkable) check(QString::fromLatin1(name));
  }

  std::map<std::string, nlohmann::json> unworkable() const {
    std::map<std::string, nlohmann::json> out;
    for (const char* name : Unworkable) out[name] = database(name);
    return out;
  }
};

// The first refusal in the server's order is the one shown; the databases that could be worked on are done, and
// the others are as they were.
TEST_F(DatabaseStatesEndToEnd, CleanupDoesTheWorkableOnesAndShowsTheFirstRefusal) {
  const auto before = unworkable();
  const long aBefore = logSize("a_fine"), zBefore = logSize("z_fine");

  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);

  EXPECT_EQ(fakes.errors, QStringList{QStringLiteral("Database 'b_offline' cannot be opened because it is offline.")});
  EXPECT_TRUE(fakes.messages.isEmpty()) << "no success is shown for work that was not done";
  for (const char* name : Fine) {
    EXPECT_EQ(recovery(name), "FULL") << name;
  }
  EXPECT_LT(logSize("a_fine"), aBefore);
  EXPECT_LT(logSize("z_fine"), zBefore);
  EXPECT_EQ(unworkable(), before);
}

TEST_F(DatabaseStatesEndToEnd, BackupWritesTheWorkableOnesAndShowsTheFirstRefusal) {
  auto before = unworkable();
  QTest::mouseClick(window->rb1, Qt::LeftButton);

  QTest::mouseClick(window->Button1, Qt::LeftButton);

  EXPECT_EQ(fakes.errors, QStringList{QStringLiteral("Database 'b_offline' cannot be opened because it is offline.")});
  EXPECT_TRUE(fakes.messages.isEmpty());
  const QStringList files = backupFiles();
  ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
  // A read-only database can be backed up.
  EXPECT_TRUE(files[0].startsWith(QStringLiteral("a_fine")) && files[0].endsWith(QStringLiteral("_FULL.bak")));
  EXPECT_TRUE(files[1].startsWith(QStringLiteral("c_read_only")));
  EXPECT_TRUE(files[2].startsWith(QStringLiteral("z_fine")));
  auto after = unworkable();
  // Its backup is recorded in its log position and chain, as for any database backed up; the rest is unchanged.
  for (auto* db : {&after["c_read_only"], &before["c_read_only"]})
    for (const char* field : {"fullBase", "differentialBaseLsn", "logChain", "logChainLsn", "lsn"}) db->erase(field);
  EXPECT_EQ(after, before);
}

}  // namespace
