// The folder browser's own dialog, offscreen: what it shows at first, that it lists folders only, and what a
// selection gives back.

#include "qt_edge/folder_dialog.h"
#include "print_qstring.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class FolderDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    QFile file(folder.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    tree = dialog.findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ok = buttons->button(QDialogButtonBox::Ok);
    cancel = buttons->button(QDialogButtonBox::Cancel);
  }

  void select(const QString& path) { tree->setCurrentIndex(model->index(path)); }

  QTemporaryDir folder;
  platform::FolderDialog dialog{QStringLiteral("文件夹"), nullptr};
  QTreeView* tree = nullptr;
  QFileSystemModel* model = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

TEST_F(FolderDialogTest, OpensOnTheWholeFileSystemWithNothingSelected) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("浏览文件夹"));
  ASSERT_NE(dialog.findChild<QLabel*>(), nullptr);
  EXPECT_EQ(dialog.findChild<QLabel*>()->text(), QStringLiteral("文件夹"));
  EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);

  // The tree's one top item is the root itself, open, and the only column is the folders' names.
  EXPECT_FALSE(tree->rootIndex().isValid());
  ASSERT_EQ(model->rowCount(QModelIndex()), 1);
  const QModelIndex root = model->index(0, 0, QModelIndex());
  EXPECT_EQ(model->filePath(root), QStringLiteral("/"));
  EXPECT_TRUE(tree->isExpanded(root));
  for (int column = 1; column < model->columnCount(); ++column) EXPECT_TRUE(tree->isColumnHidden(column));

  EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
  EXPECT_TRUE(dialog.selectedFolder().isEmpty());
  EXPECT_EQ(ok->text(), QStringLiteral("确定"));
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
  EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 2) << "no button for a new folder";
  EXPECT_EQ(dialog.findChild<QLineEdit*>(), nullptr) << "no edit box";
  EXPECT_TRUE(model->isReadOnly());

  // Centred up to the width of the window's frame, which the system adds around it.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((dialog.geometry().center() - screen.center()).manhattanLength(), 4);
}

TEST_F(FolderDialogTest, ListsFoldersOnly) {
  QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
  const QModelIndex parent = model->index(folder.path());
  model->fetchMore(parent);
  const auto seen = [&] {
    for (const auto& arguments : loaded)
      if (arguments.at(0).toString() == folder.path()) return true;
    return false;
  };
  for (int tries = 0; !seen() && tries < 50; ++tries) loaded.wait(100);
  ASSERT_TRUE(seen()) << "the model did not read the folder";
  ASSERT_EQ(model->rowCount(parent), 1);
  EXPECT_EQ(model->fileName(model->index(0, 0, parent)), QStringLiteral("sub"));
}

// OK is available exactly while a folder is selected; the path comes back whole, without a final separator,
// except for the root.
TEST_F(FolderDialogTest, SelectionGivesTheFullPathAndEnablesOk) {
  select(folder.filePath(QStringLiteral("sub")));
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(dialog.selectedFolder(), folder.filePath(QStringLiteral("sub")));
  EXPECT_FALSE(dialog.selectedFolder().endsWith(QLatin1Char('/')));

  select(QStringLiteral("/"));
  EXPECT_EQ(dialog.selectedFolder(), QStringLiteral("/"));

  tree->clearSelection();
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(dialog.selectedFolder().isEmpty());
}

TEST_F(FolderDialogTest, ScreenshotForAPersonToLookAt) {
  select(folder.path());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::qWait(300);  // the model reads the folders in the background
  const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(shots));
  EXPECT_TRUE(dialog.grab().save(shots + QStringLiteral("/folder_dialog.png")));
}

}  // namespace
