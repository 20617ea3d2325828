// The window with the real data-access layer, FreeTDS and a stand-in server: from the click to the server's state.

#include "recording_prompts.h"
#include "MSSQLlogmove/MSSQLlogmove.h"
#include "MSSQLlogmove/click_line_edit.h"
#include "dataaccess/query.h"
#include "datalink-editor/data_link_dialog.h"
#include "datalink-editor/link_file.h"
#include "datalink-editor/query_server_checks.h"
#include "named_child.h"
#include "road_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using testsupport::namedChild;

class WindowEndToEnd : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    startServer();
  }

  int checkedCount() const { return int(checkedNames().size()); }
  size_t logins() const { return server->journalCount("login"); }
};

TEST_F(WindowEndToEnd, CleaningTheCheckedLogsReportsSuccessAndChangesOnlyThem) {
  for (const char* name : {"alpha", "销售库", "gamma"}) {
    admin->run(std::string("CREATE DATABASE [") + name + "]");
    admin->run(std::string("ALTER DATABASE [") + name + "] SET RECOVERY SIMPLE");
  }
  writeDataLink();
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  ASSERT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  check(QStringLiteral("alpha"));
  check(QStringLiteral("销售库"));
  const size_t batchesBefore = server->journalBatches().size();
  const size_t loginsBefore = logins();

  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);

  EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  EXPECT_EQ(fakes.messages, QStringList{QStringLiteral("删除日志成功！！")});
  // One batch on the listing's connection.
  EXPECT_EQ(server->journalBatches().size(), batchesBefore + 1);
  EXPECT_EQ(logins(), loginsBefore);
  EXPECT_EQ(recovery("alpha"), "FULL");
  EXPECT_EQ(recovery("销售库"), "FULL");
  EXPECT_EQ(recovery("gamma"), "SIMPLE");
  EXPECT_EQ(checkedCount(), 2);  // the check marks last until the next listing
}

// A checked database dropped since the listing: the batch passes over it, and the window names it in place of the
// success message. The picture shows the box over the window as the user sees it.
TEST_F(WindowEndToEnd, CleaningADatabaseDroppedSinceTheListingNamesIt) {
  for (const char* name : {"alpha", "dropped"}) admin->run(std::string("CREATE DATABASE [") + name + "]");
  admin->run("ALTER DATABASE alpha SET RECOVERY SIMPLE");
  writeDataLink();
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  ASSERT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  check(QStringLiteral("alpha"));
  check(QStringLiteral("dropped"));
  admin->run("DROP DATABASE dropped");

  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);

  EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  ASSERT_EQ(fakes.messages, QStringList{QStringLiteral("服务器上找不到数据库“dropped”，未清理它的日志！！")});
  EXPECT_EQ(recovery("alpha"), "FULL");

  QPixmap shot = window->grab();
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quorvel"), fakes.messages.front(), QMessageBox::Ok);
  const QPixmap boxShot = box.grab();
  QRect place(QPoint(), boxShot.deviceIndependentSize().toSize());
  place.moveCenter(QRect(QPoint(), shot.deviceIndependentSize().toSize()).center());
  QPainter(&shot).drawPixmap(place.topLeft(), boxShot);
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/missing_database.png")));
}

// The folder picked in the browser, the log kind from its radio button: one file per checked database on the
// server's disk, and the window still shows what it held.
TEST_F(WindowEndToEnd, BackingUpTheCheckedDatabasesWritesTheirFilesIntoTheChosenFolder) {
  for (const char* name : {"alpha", "销售库", "gamma"}) {
    admin->run(std::string("CREATE DATABASE [") + name + "]");
    admin->run(std::string("BACKUP DATABASE [") + name + "] TO DISK = N'D:\\first_" + name + ".bak'");
  }
  const fs::path folder = server->stateDir() / "disks" / "root" / "var" / "opt" / "mssql" / "backup";
  fs::create_directories(folder);
  writeDataLink();
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  ASSERT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  check(QStringLiteral("销售库"));
  check(QStringLiteral("alpha"));
  fakes.folderAnswer = QStringLiteral("/var/opt/mssql/backup");
  QTest::mouseClick(window->edt1, Qt::LeftButton);
  QTest::mouseClick(window->rb3, Qt::LeftButton);
  const size_t batchesBefore = server->journalBatches().size();

  QTest::mouseClick(window->Button1, Qt::LeftButton);

  EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  EXPECT_EQ(fakes.messages, QStringList{QStringLiteral("备份成功！！")});
  EXPECT_EQ(server->journalBatches().size(), batchesBefore + 1);
  QStringList written;
  for (const auto& entry : fs::directory_iterator(folder)) written << QString::fromStdString(entry.path().filename());
  written.sort();
  ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
  EXPECT_TRUE(written[0].startsWith(QStringLiteral("alpha")) && written[0].endsWith(QStringLiteral("_LOG.bak")));
  EXPECT_TRUE(written[1].startsWith(QStringLiteral("销售库")) && written[1].endsWith(QStringLiteral("_LOG.bak")));
  EXPECT_EQ(window->edt1->text(), QStringLiteral("/var/opt/mssql/backup"));
  EXPECT_TRUE(window->rb3->isChecked());
  EXPECT_EQ(checkedCount(), 2);
}

TEST_F(WindowEndToEnd, ListingFillsTheCheckListUncheckedInTheServersOrder) {
  for (const char* name : {"Zeta", "alpha", "O'Neil", "with blank", "销售库"})
    admin->run(std::string("CREATE DATABASE [") + name + "]");
  writeDataLink();

  QTest::mouseClick(window->连接数据库, Qt::LeftButton);

  EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  EXPECT_TRUE(fakes.messages.isEmpty());
  const QStringList expected{"alpha", "master", "model", "msdb", "O'Neil", "tempdb", "with blank", "Zeta", "销售库"};
  EXPECT_EQ(listed(), expected);
  EXPECT_EQ(checkedCount(), 0);
}

TEST_F(WindowEndToEnd, SecondListingDropsTheCheckMarksOnTheSameConnection) {
  writeDataLink();
  const size_t loginsBefore = logins();
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  const QStringList first = listed();
  check(QStringLiteral("master"));
  const size_t batchesBefore = server->journalBatches().size();

  QTest::mouseClick(window->连接数据库, Qt::LeftButton);

  EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  EXPECT_EQ(listed(), first);
  EXPECT_EQ(checkedCount(), 0);
  EXPECT_EQ(logins(), loginsBefore + 1);
  EXPECT_EQ(server->journalBatches().size(), batchesBefore + 1);
}

// Once the listing has set the connection string, the maintenance buttons meet the connection's own error.
TEST_F(WindowEndToEnd, AfterAFailedFirstListingCleaningShowsTheConnectionError) {
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  ASSERT_EQ(fakes.errors.size(), 1);
  EXPECT_TRUE(fakes.errors[0].contains(dataLinkFile())) << fakes.errors[0].toStdString();
  EXPECT_FALSE(fs::exists(dataLinkFile().toStdString()));
  EXPECT_EQ(window->chklst1->count(), 0);

  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);
  ASSERT_EQ(fakes.errors.size(), 2);
  EXPECT_TRUE(fakes.errors[1].contains(dataLinkFile())) << fakes.errors[1].toStdString();
  EXPECT_FALSE(fakes.errors[1].contains(QStringLiteral("Missing Connection")));
  EXPECT_TRUE(fakes.messages.isEmpty());

  // The window goes on working: once the file is saved, the next listing connects.
  writeDataLink();
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  EXPECT_EQ(fakes.errors.size(), 2);
  EXPECT_EQ(window->chklst1->count(), 4);
}

// The server's "Login failed for user 'sa'." loses its full stop in the data-access layer, and the display puts
// none back after a quote, which comes before "." in character order.
TEST_F(WindowEndToEnd, WrongPasswordShowsTheServersRefusalAndLeavesTheListEmpty) {
  writeDataLink("not-the-password");
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  EXPECT_EQ(fakes.errors, QStringList{QStringLiteral("Login failed for user 'sa'")});
  EXPECT_EQ(window->chklst1->count(), 0);
}

// SQL Server sends 4060 and then 18456 for a database the login cannot open, and FreeTDS hands 18456 over first:
// the message shown is the one that names the cause, not a wrong password.
TEST_F(WindowEndToEnd, DatabaseThatCannotBeOpenedIsShownAsTheCauseOfTheRefusedLogin) {
  std::string link = testsupport::sqlLoginInitString(*server);
  link.replace(link.find("Initial Catalog=master"), 22, "Initial Catalog=nosuch");
  testsupport::writeDataLinkFile(dataLinkFile().toStdString(), link);
  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  EXPECT_EQ(fakes.errors,
            QStringList{QStringLiteral("Cannot open database \"nosuch\" requested by the login. The login failed.")});
  EXPECT_EQ(window->chklst1->count(), 0);
}

// The whole road: "选择数据库" on a missing file creates it empty and opens the editor; its pages filled, the
// connection tested and saved; then "连接数据库" lists the server's databases through that file.
TEST_F(WindowEndToEnd, DataLinkMadeInTheEditorIsWhatTheListingConnectsWith) {
  admin->run("CREATE DATABASE [销售库]");

  QTest::mouseClick(window->btn1, Qt::LeftButton);
  ASSERT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  ASSERT_EQ(fakes.editedFiles, QStringList{dataLinkFile()});
  EXPECT_EQ(fs::file_size(dataLinkFile().toStdString()), 0u);

  RecordingPrompts prompts;
  datalinkeditor::QueryServerChecks checks;
  datalinkeditor::LinkFile file(fakes.editedFiles.front());
  datalinkeditor::DataLinkDialog editor(file.load(), file, checks, prompts);
  editor.show();
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
  QTest::keyClicks(namedChild<QLineEdit>(editor, "serverEdit"), QStringLiteral("127.0.0.1,%1").arg(server->port()));
  QTest::keyClicks(namedChild<QLineEdit>(editor, "userEdit"), QStringLiteral("sa"));
  QTest::keyClicks(namedChild<QLineEdit>(editor, "passwordEdit"), QString::fromStdString(server->saPassword()));
  QTest::mouseClick(namedChild<QCheckBox>(editor, "savePasswordBox"), Qt::LeftButton);
  QTest::keyClicks(namedChild<QComboBox>(editor, "databaseBox")->lineEdit(), QStringLiteral("master"));
  QTest::mouseClick(namedChild<QPushButton>(editor, "testButton"), Qt::LeftButton);
  EXPECT_EQ(prompts.informations, QStringList{QStringLiteral("测试连接成功。")});
  QTest::mouseClick(namedChild<QDialogButtonBox>(editor, "buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(prompts.questions.size(), 1);  // the password is saved in the clear
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();

  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  EXPECT_EQ(listed(), (QStringList{"master", "model", "msdb", "tempdb", "销售库"}));
}

}  // namespace
