// The backup button and the folder field of the window, over recording services and a query that has no
// connection string yet: the batch the click composed stays in qry1's SQL text when the execution fails.

#include "window_fixture.h"

#include "MSSQLlogmove/click_line_edit.h"
#include "maintenance/backup.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString Missing = QStringLiteral("Missing Connection or ConnectionString.");

class BackupHandlers : public WindowTest {
 protected:
  void addChecked(const QString& name) {
    auto* item = new QListWidgetItem(name, window->chklst1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
};

TEST_F(BackupHandlers, BeforeAnyListingTheClickShowsTheMissingConnection) {
  QTest::mouseClick(window->Button1, Qt::LeftButton);
  EXPECT_EQ(fakes.errors, QStringList{Missing});
  EXPECT_TRUE(fakes.messages.isEmpty());
  EXPECT_TRUE(window->qry1.connectionString().empty());
  // The click hands BackupBatch's text to qry1 unchanged; the text itself is pinned in tests/unit/maintenance.
  EXPECT_EQ(window->qry1.sql(), std::vector<std::u16string>{maintenance::BackupBatch(u"", u"D:\\SQLBAK",
                                                                                     maintenance::bkFull)});
  QTest::keyClick(window->Button1, Qt::Key_Space);
  EXPECT_EQ(fakes.errors, (QStringList{Missing, Missing})) << "the window stays usable";
}

struct KindCase {
  const char* button;
  maintenance::TBackupKind kind;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.button; }

class BackupKindFromTheRadioGroup : public BackupHandlers, public testing::WithParamInterface<KindCase> {};

// The click reads the checked names, the folder exactly as typed and the kind of the checked radio button.
TEST_P(BackupKindFromTheRadioGroup, ComposesTheBatchOfThatKind) {
  addChecked(QStringLiteral("sales"));
  addChecked(QStringLiteral("O'Neil"));
  QTest::mouseClick(window->findChild<QRadioButton*>(GetParam().button), Qt::LeftButton);
  window->edt1->setFocus();
  window->edt1->selectAll();
  QTest::keyClicks(window->edt1, QStringLiteral(" E:\\My Backups\\ "));
  QTest::mouseClick(window->Button1, Qt::LeftButton);
  EXPECT_EQ(fakes.errors, QStringList{Missing});
  // BackupBatch's text for what the window holds, handed to qry1 unchanged; the text itself is pinned in
  // tests/unit/maintenance.
  EXPECT_EQ(window->qry1.sql(), std::vector<std::u16string>{maintenance::BackupBatch(u"N'sales',N'O''Neil'",
                                                                                     u" E:\\My Backups\\ ",
                                                                                     GetParam().kind)});
}

INSTANTIATE_TEST_SUITE_P(Buttons, BackupKindFromTheRadioGroup,
                         testing::Values(KindCase{"rb1", maintenance::bkFull},
                                         KindCase{"rb2", maintenance::bkDifferential},
                                         KindCase{"rb3", maintenance::bkLog}),
                         [](const auto& info) { return std::string(info.param.button); });

// A chosen folder replaces whatever the field held, typed text too; a cancelled browser leaves it, and the field
// still takes keys afterwards.
TEST_F(BackupHandlers, FolderBrowserReplacesTheTextOnlyWithAChosenFolder) {
  fakes.folderAnswer = std::nullopt;
  QTest::mouseClick(window->edt1, Qt::LeftButton);
  EXPECT_EQ(fakes.folderCaptions, QStringList{QStringLiteral("文件夹")});
  EXPECT_EQ(window->edt1->text(), QStringLiteral("D:\\SQLBAK"));

  QTest::keyClicks(window->edt1, QStringLiteral("\\typed"));
  fakes.folderAnswer = QStringLiteral("/var/opt/mssql/backup");
  QTest::mouseClick(window->edt1, Qt::LeftButton);
  EXPECT_EQ(window->edt1->text(), QStringLiteral("/var/opt/mssql/backup"));

  fakes.folderAnswer = std::nullopt;
  QTest::mouseClick(window->edt1, Qt::LeftButton);
  EXPECT_EQ(window->edt1->text(), QStringLiteral("/var/opt/mssql/backup"));
  window->edt1->end(false);
  QTest::keyClicks(window->edt1, QStringLiteral("\\2024"));
  EXPECT_EQ(window->edt1->text(), QStringLiteral("/var/opt/mssql/backup\\2024"));
  EXPECT_EQ(fakes.folderCaptions.size(), 3);
  EXPECT_TRUE(fakes.errors.isEmpty());
}

}  // namespace
