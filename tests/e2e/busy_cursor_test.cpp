// The busy cursor while the window waits for the server: set from the moment a handler starts the listing, the
// cleanup or the backup, gone when it returns and before any message or error box.

#include "MSSQLlogmove/click_line_edit.h"
#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"
#include "qt_edge/qt_text.h"
#include "road_fixture.h"
#include "text/unicode.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

class BusyCursor : public RoadTest {};

// The override cursor's shape, or ArrowCursor when there is none.
Qt::CursorShape overrideShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? cursor->shape() : Qt::ArrowCursor;
}

// The cursor while the server works on the batch of a click on button, seen from a second thread: the GUI thread
// is blocked in the execution from the moment the server has the batch until the delayed statement ends, so
// nothing touches the cursor while the thread reads it.
Qt::CursorShape shapeWhileTheServerWorks(testsupport::StandinServer& server, QPushButton* button,
                                         const QString& batch) {
  std::atomic<int> seen{-1};
  std::thread watcher([&] {
    if (server.waitForBatch(batch.toStdString(), std::chrono::seconds(10))) seen = overrideShape();
  });
  QTest::mouseClick(button, Qt::LeftButton);
  watcher.join();
  return static_cast<Qt::CursorShape>(seen.load());
}

TEST_F(BusyCursor, IsSetWhileTheServerWorksAndGoneBeforeEveryBox) {
  testsupport::StandinOptions options;
  options.delays = {"shrink=1", "backup=1"};
  startServer(options);
  admin->run("CREATE DATABASE sales");
  admin->run("CREATE DATABASE archive");
  admin->run("ALTER DATABASE archive SET RECOVERY SIMPLE");
  std::filesystem::create_directories(server->stateDir() / "disks" / "D" / "SQLBAK");
  // Without a saved password the listing asks for it while it connects, on the GUI thread.
  testsupport::writeDataLinkFile(dataLinkFile().toStdString(),
                                 "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=master;"
                                 "Data Source=127.0.0.1," + std::to_string(server->port()));
  std::optional<Qt::CursorShape> whileListing;
  window->qry1.setPasswordPrompt([&](const std::u16string&, const std::u16string&) {
    whileListing = overrideShape();
    return std::optional(text::fromUtf8(server->saPassword()));
  });

  QTest::mouseClick(window->连接数据库, Qt::LeftButton);
  ASSERT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  EXPECT_EQ(whileListing, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  check(QStringLiteral("sales"));
  // The batches the clicks send unchanged, composed here to recognise each in the server's journal as it arrives
  // (other text would leave the watcher waiting in vain); their texts are pinned in tests/unit/maintenance.
  const std::u16string sales = u"N'sales'";
  EXPECT_EQ(shapeWhileTheServerWorks(*server, window->删除数据库日志, qtedge::toQString(maintenance::LogCleanupBatch(sales))),
            Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  const QString backup = qtedge::toQString(
      maintenance::BackupBatch(sales, qtedge::toU16String(window->edt1->text()), maintenance::bkFull));
  EXPECT_EQ(shapeWhileTheServerWorks(*server, window->Button1, backup), Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(fakes.messages, (QStringList{QStringLiteral("删除日志成功！！"), QStringLiteral("备份成功！！")}));

  // A refused backup: the error box comes after the cursor has gone as well.
  check(QStringLiteral("archive"));
  window->rb3->click();
  QTest::mouseClick(window->Button1, Qt::LeftButton);
  EXPECT_EQ(fakes.errors.size(), 1);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(fakes.boxesUnderOverrideCursor, 0);
}

}  // namespace
