#include "window_fixture.h"

#include <QLineEdit>
#include <QPushButton>

#include "MSSQLlogmove/click_line_edit.h"

namespace {

const QString MissingConnection = QStringLiteral("Missing Connection or ConnectionString.");

// Before any listing qry1 has no connection string: the data-access layer's error reaches the error display, and
// the window goes on working.
TEST_F(WindowTest, CleanupBeforeListingShowsTheMissingConnectionAndTheWindowStaysUsable) {
  QTest::mouseClick(window->删除数据库日志, Qt::LeftButton);
  EXPECT_EQ(fakes.errors, QStringList{MissingConnection});
  EXPECT_TRUE(fakes.messages.isEmpty());
  EXPECT_TRUE(window->isVisible());

  QTest::keyClick(window->删除数据库日志, Qt::Key_Space);
  EXPECT_EQ(fakes.errors, (QStringList{MissingConnection, MissingConnection}));

  window->edt1->setFocus();
  window->edt1->selectAll();
  QTest::keyClicks(window->edt1, QStringLiteral("E:\\BAK"));
  EXPECT_EQ(window->edt1->text(), QStringLiteral("E:\\BAK"));
  EXPECT_TRUE(window->qry1.connectionString().empty());
}

}  // namespace
