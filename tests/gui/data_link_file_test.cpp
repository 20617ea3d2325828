// "选择数据库" through the window: the file made sure of, the editor opened at every click, and the reason shown
// when the file cannot be created.

#include "window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <cerrno>
#include <cstring>

namespace {

TEST_F(WindowTest, ChooseDatabaseOpensTheEditorOnTheFileAtEveryClick) {
  QTest::mouseClick(window->btn1, Qt::LeftButton);
  QTest::mouseClick(window->btn1, Qt::LeftButton);
  EXPECT_EQ(fakes.editedFiles, (QStringList{dataLinkFile(), dataLinkFile()}));
  EXPECT_TRUE(QFileInfo(dataLinkFile()).isFile());
  EXPECT_EQ(QFileInfo(dataLinkFile()).size(), 0);
  EXPECT_TRUE(fakes.errors.isEmpty());
  EXPECT_TRUE(fakes.messages.isEmpty());
}

// The system's description lost its full stop on the way; the error display puts one back.
TEST_F(WindowTest, ChooseDatabaseWithoutItsFolderShowsWhyAndOpensNoEditor) {
  ASSERT_TRUE(QDir(dataLinkFolder.path()).removeRecursively());
  QTest::mouseClick(window->btn1, Qt::LeftButton);
  EXPECT_EQ(fakes.errors, QStringList{QStringLiteral("Cannot create file \"%1\". %2.")
                                          .arg(dataLinkFile(), QString::fromLocal8Bit(std::strerror(ENOENT)))});
  EXPECT_TRUE(fakes.editedFiles.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dataLinkFolder.path()));
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
