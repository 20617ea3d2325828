// "测试连接" and the database drop-down against a stand-in server, through the real data-access layer and FreeTDS.

#include "dataaccess/query.h"
#include "datalink-editor/data_link_dialog.h"
#include "datalink-editor/link_file.h"
#include "datalink-editor/messages.h"
#include "datalink-editor/query_server_checks.h"
#include "odbc_client.h"
#include "recording_prompts.h"
#include "standin_server.h"

#include "named_child.h"
#include "print_qstring.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using datalinkeditor::DataLinkDialog;

class EditorAgainstServer : public testing::Test {
 protected:
  void SetUp() override {
    dataaccess::initializeEnvironment();
    dialog = std::make_unique<DataLinkDialog>(file.load(), file, checks, prompts);
    dialog->show();
  }

  void TearDown() override {
    dialog.reset();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window was left open";
  }

  template <typename Widget>
  Widget* find(const char* name) const {
    return testsupport::namedChild<Widget>(*dialog, name);
  }

  void fill(const std::string& password) {
    QTest::keyClicks(find<QLineEdit>("serverEdit"), QStringLiteral("127.0.0.1,%1").arg(server.port()));
    QTest::keyClicks(find<QLineEdit>("userEdit"), QStringLiteral("sa"));
    QTest::keyClicks(find<QLineEdit>("passwordEdit"), QString::fromStdString(password));
  }

  QStringList items() const {
    QStringList names;
    const auto* box = find<QComboBox>("databaseBox");
    for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
    return names;
  }

  QTemporaryDir folder;
  datalinkeditor::LinkFile file{folder.filePath(QStringLiteral("MSSQL.udl"))};
  testsupport::StandinServer server;
  datalinkeditor::QueryServerChecks checks;
  RecordingPrompts prompts;
  std::unique_ptr<DataLinkDialog> dialog;
};

TEST_F(EditorAgainstServer, TestConnectionSucceeds) {
  fill(server.saPassword());
  QTest::mouseClick(find<QPushButton>("testButton"), Qt::LeftButton);
  EXPECT_EQ(prompts.informations, QStringList{QStringLiteral("测试连接成功。")});
  EXPECT_TRUE(prompts.errors.isEmpty());
}

// The server's own login error, as the tool would show it; the password the user typed is not in it.
TEST_F(EditorAgainstServer, TestConnectionWithWrongPasswordShowsTheServersError) {
  fill("Wrong-password-1");
  QTest::mouseClick(find<QPushButton>("testButton"), Qt::LeftButton);
  EXPECT_TRUE(prompts.informations.isEmpty());
  EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("Login failed for user 'sa'")});
}

// The drop-down asks the server when it opens, with what the pages hold, and keeps what the user typed.
TEST_F(EditorAgainstServer, DatabaseDropDownIsFilledFromTheServer) {
  testsupport::OdbcClient admin(server.odbcConnectionString());
  admin.run("create database [销售 2024]");
  QStringList expected;
  for (const auto& row : admin.rows("select name from master..sysdatabases order by name")) {
    expected << QString::fromStdString(row.at(0));
  }
  ASSERT_TRUE(expected.contains(QStringLiteral("销售 2024")));

  fill(server.saPassword());
  QTest::keyClicks(find<QComboBox>("databaseBox")->lineEdit(), QStringLiteral("ma"));
  find<QComboBox>("databaseBox")->showPopup();
  EXPECT_EQ(items(), expected);
  EXPECT_EQ(find<QComboBox>("databaseBox")->currentText(), QStringLiteral("ma"));

  // Picking a name from the list is what the file gets.
  QAbstractItemView* list = find<QComboBox>("databaseBox")->view();
  ASSERT_TRUE(list->isVisible());
  list->setCurrentIndex(list->model()->index(int(expected.indexOf(QStringLiteral("销售 2024"))), 0));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(dialog->properties().database(), QStringLiteral("销售 2024"));
  EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(EditorAgainstServer, DatabaseDropDownShowsWhyItStaysEmpty) {
  fill("Wrong-password-1");
  find<QComboBox>("databaseBox")->showPopup();
  EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("Login failed for user 'sa'")});
  EXPECT_EQ(find<QComboBox>("databaseBox")->count(), 0);
  EXPECT_FALSE(find<QComboBox>("databaseBox")->view()->isVisible());
}

}  // namespace
