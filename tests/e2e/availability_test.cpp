// The window over a server whose databases include one in an availability group, between two ordinary ones: on
// the primary the cleanup, on a secondary the backup; the first refusal is shown in the server's words, the
// ordinary databases are done, and every database stays FULL.

#include "road_fixture.h"

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace availabilitywindow {
namespace {

namespace fs = std::filesystem;

const char* const Databases[] = {"a_fine", "b_group", "z_fine"};

class AvailabilityEndToEnd : public RoadTest {
 protected:
  // The server with --hadr, its databases made, grown and backed up; the group is the caller's to make.
  void startReplica(const std::string& groupStatements) {
    testsupport::StandinOptions options;
    options.extraArguments = {"--hadr"};
    startServer(options);
    for (const char* name : Databases) {
      admin->run(std::string("CREATE DATABASE ") + name);
      admin->run(std::string("DBCC STANDIN_GROWLOG('") + name + "', 20000)");
      admin->run(std::string("BACKUP DATABASE ") + name + " TO DISK = 'D:\\" + name + ".bak' WITH INIT");
    }
    admin->run(groupStatements);
    fs::create_directories(server->stateDir() / "disks" / "D" / "SQLBAK");
    writeDataLink();
    QTest::mouseClick(window->连接数据库, Qt::LeftButton);
    ASSERT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
    for (const char* name : Databases) check(QString::fromLatin1(name));
  }
};

TEST_F(AvailabilityEndToEnd, CleanupOnThePrimaryShowsTheGroupsRefusalAndLeavesEveryDatabaseFull) {
  startReplica("CREATE AVAILABILITY GROUP ag1 WITH (CLUSTER_TYPE = NONE) FOR DATABASE b_group REPLICA ON "
               "N'STANDIN' WITH (ENDPOINT_URL = N'tcp://primary:5022', AVAILABILITY_MODE = SYNCHRONOUS_COMMIT, "
               "FAILOVER_MODE = MANUAL, SEEDING_MODE = MANUAL), N'SECOND' WITH (ENDPOINT_URL = N'tcp://second:5022', "
               "AVAILABILITY_MODE = SYNCHRONOUS_COMMIT, FAILOVER_MODE = MANUAL, SEEDING_MODE = MANUAL)");
  const long aBefore = logSize("a_fine"), zBefore = logSize("z_fine");

  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);

  EXPECT_EQ(fakes.errors,
            QStringList{QStringLiteral(
                "The operation cannot be performed on database \"b_group\" because it is involved in a database "
                "mirroring session or an availability group. Some operations are not allowed on a database that is "
                "participating in a database mirroring session or in an availability group.")});
  EXPECT_TRUE(fakes.messages.isEmpty()) << "no success is shown for work that was not done";
  for (const char* name : Databases) EXPECT_EQ(recovery(name), "FULL") << name;
  EXPECT_LT(logSize("a_fine"), aBefore);
  EXPECT_LT(logSize("z_fine"), zBefore);
}

TEST_F(AvailabilityEndToEnd, FullBackupOnASecondaryShowsItsRefusalAndBacksUpTheOthers) {
  startReplica("RESTORE DATABASE b_group FROM DISK = 'D:\\b_group.bak' WITH REPLACE, NORECOVERY "
               "ALTER AVAILABILITY GROUP ag1 JOIN WITH (CLUSTER_TYPE = NONE) "
               "ALTER DATABASE b_group SET HADR AVAILABILITY GROUP = ag1");
  QTest::mouseClick(window->rb1, Qt::LeftButton);

  QTest::mouseClick(window->Button1, Qt::LeftButton);

  EXPECT_EQ(fakes.errors, QStringList{QStringLiteral(
                              "This BACKUP or RESTORE command is not supported on a database mirror or secondary "
                              "replica.")});
  EXPECT_TRUE(fakes.messages.isEmpty());
  const QStringList files = backupFiles();
  ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
  EXPECT_TRUE(files[0].startsWith(QStringLiteral("a_fine")));
  EXPECT_TRUE(files[1].startsWith(QStringLiteral("z_fine")));
  for (const char* name : Databases) EXPECT_EQ(recovery(name), "FULL") << name;
}

}  // namespace
}  // namespace availabilitywindow
