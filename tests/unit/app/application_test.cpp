// The application object from start to end, with Qt's real dialogs: one process, one QApplication, so this is the
// only test here that makes one.

#include "app/application.h"
#include "print_qstring.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QWidget* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QStringLiteral("MSSQL") && widget->isVisible()) return widget;
  return nullptr;
}

TEST(Application, ShowsTheWindowReportsHandlerErrorsInACriticalBoxAndEndsWithZero) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "unit_app";
  char* argv[] = {name, nullptr};
  QTemporaryDir dataLinkFolder;
  app::Application application(argc, argv, dataLinkFolder.filePath(QStringLiteral("MSSQL.udl")));
  EXPECT_EQ(application.title(), QStringLiteral("unit_app"));
  EXPECT_FALSE(QApplication::windowIcon().isNull());

  QString boxTitle, boxText;
  QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
  int boxButtons = 0;
  bool windowShown = false;
  // Answers the modal box once it is up, then closes the window; a watchdog ends a run that hangs.
  QTimer::singleShot(10000, &application, [] { QApplication::exit(99); });
  QTimer::singleShot(0, &application, [&] {
    QWidget* window = MainWindow();
    windowShown = window != nullptr;
    if (!window) return QApplication::exit(98);
    auto* answer = new QTimer(&application);
    QObject::connect(answer, &QTimer::timeout, [&, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      answer->stop();
      boxTitle = box->windowTitle();
      boxText = box->text();
      boxIcon = box->icon();
      boxButtons = static_cast<int>(box->buttons().size());
      box->accept();
    });
    answer->start(20);
    window->findChild<QPushButton*>(QStringLiteral("删除数据库日志"))->click();  // returns once the box is closed
    window->close();
  });

  EXPECT_EQ(application.run(), 0);
  EXPECT_TRUE(windowShown);
  EXPECT_EQ(boxTitle, QStringLiteral("unit_app"));
  EXPECT_EQ(boxText, QStringLiteral("Missing Connection or ConnectionString."));
  EXPECT_EQ(boxIcon, QMessageBox::Critical);
  EXPECT_EQ(boxButtons, 1);
}

}  // namespace
