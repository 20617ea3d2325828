// The editor's dialog on a data link file in a temporary folder: what "确定" writes, what "取消" leaves, the files
// it must not replace unasked, and what it makes of the server checks' answers, which the test gives.

#include "dataaccess/error.h"
#include "dataaccess/udl_file.h"
#include "qt_edge/qt_text.h"
#include "datalink-editor/data_link_dialog.h"
#include "datalink-editor/link_file.h"
#include "datalink-editor/messages.h"
#include "datalink-editor/server_checks.h"
#include "recording_prompts.h"

#include "named_case.h"
#include "named_child.h"
#include "ordinary_user.h"
#include "print_qstring.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using datalinkeditor::DataLinkDialog;

// The file as the tool's own writer makes it.
QByteArray writeUdl(const QString& initString) {
  return QByteArray::fromStdString(dataaccess::writeUdl(qtedge::toU16String(initString)));
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QByteArray fixture(const char* name) { return readBytes(QStringLiteral(DATALINK_EDITOR_TEST_DATA "/") + name); }

// The file as text, so that a failure shows what differs.
QString asText(const QByteArray& bytes) {
  QStringDecoder decode(QStringConverter::Utf16LE);
  return decode(bytes);
}

bool cursorIsBusy() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

// The server's part, played by the test: each check notes what it was asked with and whether the busy cursor was
// up, then gives the answer it was set; the network's part, finding servers, notes whether the cursor was up.
struct AnsweringChecks : datalinkeditor::ServerChecks {
  std::function<void()> outcome = [] {};
  QStringList databases;
  QStringList asked;
  QList<bool> busy;
  QStringList servers;
  QList<bool> searches;

  void testConnection(const QString& connectionString) override { note(connectionString); }
  QStringList listDatabases(const QString& connectionString) override {
    note(connectionString);
    return databases;
  }
  QStringList findServers() override {
    searches << cursorIsBusy();
    return servers;
  }

 private:
  void note(const QString& connectionString) {
    asked << connectionString;
    busy << cursorIsBusy();
    outcome();
  }
};

// Files grow no larger than a few bytes while it lives: a write past that fails (EFBIG) as on a full disk, instead
// of ending the process with SIGXFSZ.
class FileSizeLimit {
 public:
  FileSizeLimit() : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    rlimit lowered = saved_;
    lowered.rlim_cur = 64;
    active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  void (*previousHandler_)(int);
  rlimit saved_{};
  bool active_ = false;
};

class EditorDialog : public testing::Test {
 protected:
  void TearDown() override {
    dialog.reset();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window was left open";
  }

  void writeFile(const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    fs::permissions(path.toStdString(), fs::perms(0644));
  }

  void make() {
    file = std::make_unique<datalinkeditor::LinkFile>(path);
    dialog = std::make_unique<DataLinkDialog>(file->load(), *file, checks, prompts);
  }

  void open() {
    make();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // What the file's reading ran into is told once the dialog is on the screen.
    QCoreApplication::processEvents();
  }

  template <typename Widget>
  Widget* find(const char* name) const {
    return testsupport::namedChild<Widget>(*dialog, name);
  }

  static void type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Picks a provider on "提供程序" by the name the list shows.
  void chooseProvider(const QString& name) {
    find<QTabWidget>("tabs")->setCurrentIndex(0);
    auto* providers = find<QListWidget>("providerList");
    const auto found = providers->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    QTest::mouseClick(providers->viewport(), Qt::LeftButton, {}, providers->visualItemRect(found.front()).center());
  }

  QTableWidget* showAllPage() {
    find<QTabWidget>("tabs")->setCurrentIndex(2);
    return find<QTableWidget>("propertyTable");
  }

  // Rows of "所有" from the first given as "name=value".
  static QStringList rows(const QTableWidget* table, int first) {
    QStringList texts;
    for (int row = first; row < table->rowCount(); ++row) {
      texts << table->item(row, 0)->text() + u'=' + table->item(row, 1)->text();
    }
    return texts;
  }

  // Double-clicks a cell of "所有" into its editor and types into it as the user does.
  static void editCell(QTableWidget* table, int row, int column, const QString& text) {
    table->setCurrentCell(row, column);
    table->editItem(table->item(row, column));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    type(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text to the table once the events queued by the key are handled.
    QCoreApplication::processEvents();
  }
  void clickOk() { click(find<QDialogButtonBox>("buttons")->button(QDialogButtonBox::Ok)); }
  void clickCancel() { click(find<QDialogButtonBox>("buttons")->button(QDialogButtonBox::Cancel)); }

  fs::perms mode() const { return fs::status(path.toStdString()).permissions() & fs::perms::mask; }

  QTemporaryDir folder;
  QString path = folder.filePath(QStringLiteral("MSSQL.udl"));
  std::unique_ptr<datalinkeditor::LinkFile> file;
  AnsweringChecks checks;
  RecordingPrompts prompts;
  std::unique_ptr<DataLinkDialog> dialog;
};

TEST_F(EditorDialog, LooksLikeTheWindowsDialog) {
  open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("数据链接属性"));
  const auto* tabs = find<QTabWidget>("tabs");
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("提供程序"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("连接"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("所有"));
  EXPECT_EQ(tabs->currentIndex(), 1);
  const auto* buttons = find<QDialogButtonBox>("buttons");
  EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_EQ(find<QPushButton>("testButton")->text(), QStringLiteral("测试连接"));
}

// A file as the Windows editor writes it, its server changed: the same bytes but for the server.
TEST_F(EditorDialog, ChangedServerIsWrittenInTheWindowsEditorsBytes) {
  writeFile(fixture("windows_sqloledb.udl"));
  open();
  EXPECT_EQ(find<QLineEdit>("serverEdit")->text(), QStringLiteral("srv"));
  EXPECT_EQ(find<QLineEdit>("userEdit")->text(), QStringLiteral("sa"));
  EXPECT_EQ(find<QComboBox>("databaseBox")->currentText(), QStringLiteral("db"));
  EXPECT_TRUE(find<QCheckBox>("savePasswordBox")->isChecked());
  type(find<QLineEdit>("serverEdit"), QStringLiteral("db01\\SQL2019,1433"));
  clickOk();

  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(prompts.questions, QStringList{datalinkeditor::messages::plainTextPassword(path)});
  EXPECT_EQ(asText(readBytes(path)), asText(fixture("windows_sqloledb_server_changed.udl")));
  EXPECT_EQ(readBytes(path), fixture("windows_sqloledb_server_changed.udl"));
  EXPECT_EQ(mode(), fs::perms(0600));
}

TEST_F(EditorDialog, UnchangedFileIsWrittenAsItWas) {
  writeFile(fixture("windows_sqlncli11.udl"));
  open();
  EXPECT_TRUE(find<QRadioButton>("integratedButton")->isChecked());
  EXPECT_FALSE(find<QLineEdit>("userEdit")->isEnabled());
  clickOk();
  EXPECT_TRUE(prompts.questions.isEmpty());
  EXPECT_EQ(readBytes(path), fixture("windows_sqlncli11.udl"));
  EXPECT_EQ(mode(), fs::perms(0644));
}

// A property only "所有" shows survives the save; one added there and one changed there are written.
TEST_F(EditorDialog, AllPageRowsAreWritten) {
  writeFile(fixture("windows_sqlncli11.udl"));
  open();
  QTableWidget* table = showAllPage();
  ASSERT_EQ(table->rowCount(), 10);
  EXPECT_EQ(table->item(7, 0)->text(), QStringLiteral("Server SPN"));

  const auto edit = [&](int row, int column, const QString& text) { editCell(table, row, column, text); };
  edit(7, 1, QStringLiteral("MSSQLSvc/db01"));
  click(find<QPushButton>("addButton"));
  auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, QStringLiteral("Connect Timeout"));
  QTest::keyClick(name, Qt::Key_Return);
  edit(8, 1, QStringLiteral("5"));
  edit(5, 1, QStringLiteral("db01"));

  // The connection page shows what was changed on "所有".
  find<QTabWidget>("tabs")->setCurrentIndex(1);
  EXPECT_EQ(find<QLineEdit>("serverEdit")->text(), QStringLiteral("db01"));
  clickOk();
  EXPECT_EQ(asText(readBytes(path)),
            asText(writeUdl(QStringLiteral("Provider=SQLNCLI11.1;Integrated Security=SSPI;Persist Security Info=False;"
                                           "User ID=\"\";Initial Catalog=Sales;Data Source=db01;Initial File Name=\"\";"
                                           "Server SPN=MSSQLSvc/db01;Connect Timeout=5"))));
}

TEST_F(EditorDialog, RemovedRowIsNotWritten) {
  writeFile(fixture("windows_sqlncli11.udl"));
  open();
  find<QTabWidget>("tabs")->setCurrentIndex(2);
  find<QTableWidget>("propertyTable")->setCurrentCell(6, 0);
  click(find<QPushButton>("removeButton"));
  clickOk();
  EXPECT_FALSE(asText(readBytes(path)).contains(QStringLiteral("Initial File Name")));
}

// "所有" lists the encryption properties of the chosen provider with its defaults, as Windows lists all a provider
// knows; they are not written unless the user sets them, and none of them can be removed or renamed.
TEST_F(EditorDialog, AllPageListsTheProvidersDefaultsWithoutWritingThem) {
  writeFile(fixture("windows_sqloledb.udl"));
  open();
  QTableWidget* table = showAllPage();
  EXPECT_EQ(rows(table, 6),
            (QStringList{QStringLiteral("Use Encryption for Data=False"), QStringLiteral("Trust Server Certificate=False")}));
  EXPECT_FALSE(table->item(6, 0)->flags() & Qt::ItemIsEditable);
  table->setCurrentCell(6, 1);
  click(find<QPushButton>("removeButton"));
  EXPECT_EQ(table->rowCount(), 8);

  chooseProvider(QStringLiteral("Microsoft OLE DB Driver 19 for SQL Server"));
  table = showAllPage();
  EXPECT_EQ(rows(table, 6), (QStringList{QStringLiteral("Use Encryption for Data=Mandatory"),
                                         QStringLiteral("Trust Server Certificate=False"),
                                         QStringLiteral("Host Name In Certificate=")}));
  clickOk();
  EXPECT_EQ(asText(readBytes(path)),
            asText(writeUdl(QStringLiteral("Provider=MSOLEDBSQL19.1;Password=pw;Persist Security Info=True;User ID=sa;"
                                           "Initial Catalog=db;Data Source=srv"))));
}

// A default the user sets is written; opened again, the link's value is listed where the default was not.
TEST_F(EditorDialog, EditedDefaultIsWrittenAndThenListedAsTheLinks) {
  writeFile(fixture("windows_sqlncli11.udl"));
  open();
  QTableWidget* table = showAllPage();
  editCell(table, 9, 1, QStringLiteral("True"));
  EXPECT_EQ(rows(table, 8),
            (QStringList{QStringLiteral("Use Encryption for Data=False"), QStringLiteral("Trust Server Certificate=True")}));
  editCell(table, 9, 1, QStringLiteral("true"));
  clickOk();
  const QString written = QStringLiteral(
      "Provider=SQLNCLI11.1;Integrated Security=SSPI;Persist Security Info=False;User ID=\"\";Initial Catalog=Sales;"
      "Data Source=HOST\\INSTANCE;Initial File Name=\"\";Server SPN=\"\";Trust Server Certificate=true");
  EXPECT_EQ(asText(readBytes(path)), asText(writeUdl(written)));

  dialog.reset();
  open();
  table = showAllPage();
  EXPECT_EQ(rows(table, 8),
            (QStringList{QStringLiteral("Trust Server Certificate=true"), QStringLiteral("Use Encryption for Data=False")}));
  EXPECT_TRUE(table->item(8, 0)->flags() & Qt::ItemIsEditable);
}

struct PasswordCase : testsupport::NamedCase {
  bool blank;
  bool allowSaving;
  bool answer;
  // What the file then holds; empty when nothing was written.
  const char* written;
  fs::perms mode;
  bool asked;
};

class PasswordRule : public EditorDialog, public testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordRule, PasswordIsSavedOnlyWhenAllowedAndThenForTheOwnerAlone) {
  const PasswordCase& c = GetParam();
  open();
  type(find<QLineEdit>("serverEdit"), QStringLiteral("srv"));
  type(find<QLineEdit>("userEdit"), QStringLiteral("sa"));
  if (c.blank) {
    click(find<QCheckBox>("blankPasswordBox"));
    EXPECT_FALSE(find<QLineEdit>("passwordEdit")->isEnabled());
  } else {
    type(find<QLineEdit>("passwordEdit"), QStringLiteral("Secret-1"));
  }
  if (c.allowSaving) click(find<QCheckBox>("savePasswordBox"));
  prompts.answer = c.answer;
  clickOk();

  EXPECT_EQ(prompts.questions.size(), c.asked ? 1 : 0);
  if (*c.written == '\0') {
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(find<QLineEdit>("passwordEdit")->text(), QStringLiteral("Secret-1"));
    return;
  }
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(asText(readBytes(path)), asText(writeUdl(QString::fromUtf8(c.written))));
  EXPECT_EQ(mode(), c.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordRule,
    testing::Values(
        PasswordCase{"notAllowed", false, false, true,
                     "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Data Source=srv", fs::perms(0644),
                     false},
        PasswordCase{"allowedAndConfirmed", false, true, true,
                     "Provider=SQLOLEDB.1;Password=Secret-1;Persist Security Info=True;User ID=sa;Data Source=srv",
                     fs::perms(0600), true},
        PasswordCase{"allowedButDeclined", false, true, false, "", fs::perms(0), true},
        PasswordCase{"blankAllowed", true, true, true,
                     "Provider=SQLOLEDB.1;Password=\"\";Persist Security Info=True;User ID=sa;Data Source=srv",
                     fs::perms(0644), false}),
    testsupport::caseName);

// A file kept from other users for its password is readable by them again once it holds none.
TEST_F(EditorDialog, FileWithoutPasswordAnyMoreIsReadableByAll) {
  writeFile(fixture("windows_sqloledb.udl"));
  fs::permissions(path.toStdString(), fs::perms(0600));
  open();
  click(find<QCheckBox>("savePasswordBox"));
  clickOk();
  EXPECT_EQ(asText(readBytes(path)),
            asText(writeUdl(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;"
                                           "Initial Catalog=db;Data Source=srv"))));
  EXPECT_EQ(mode(), fs::perms(0644));
}

TEST_F(EditorDialog, CancelAndCloseLeaveTheFileUntouched) {
  writeFile(fixture("windows_sqloledb.udl"));
  const auto before = fs::last_write_time(path.toStdString());
  for (const bool viaCancel : {true, false}) {
    open();
    type(find<QLineEdit>("serverEdit"), QStringLiteral("elsewhere"));
    click(find<QCheckBox>("savePasswordBox"));
    viaCancel ? clickCancel() : void(dialog->close());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(readBytes(path), fixture("windows_sqloledb.udl"));
    EXPECT_EQ(fs::last_write_time(path.toStdString()), before);
    EXPECT_EQ(mode(), fs::perms(0644));
  }
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("MSSQL.udl")});
}

TEST_F(EditorDialog, EmptyOrMissingFileOpensWithSqlServerAndNothingElse) {
  for (const bool exists : {false, true}) {
    if (exists) writeFile({});
    open();
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_EQ(find<QListWidget>("providerList")->currentItem()->text(),
              QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
    EXPECT_EQ(find<QLineEdit>("serverEdit")->text(), QString());
    EXPECT_TRUE(find<QRadioButton>("specifiedButton")->isChecked());
    EXPECT_EQ(find<QLineEdit>("userEdit")->text(), QString());
    EXPECT_EQ(find<QComboBox>("databaseBox")->currentText(), QString());
    dialog->close();
  }
}

TEST_F(EditorDialog, ChosenProviderIsWritten) {
  open();
  chooseProvider(QStringLiteral("SQL Server Native Client 11.0"));
  click(find<QPushButton>("nextButton"));
  EXPECT_EQ(find<QTabWidget>("tabs")->currentIndex(), 1);
  type(find<QLineEdit>("serverEdit"), QStringLiteral("srv"));
  clickOk();
  EXPECT_EQ(asText(readBytes(path)),
            asText(writeUdl(QStringLiteral("Provider=SQLNCLI11.1;Persist Security Info=False;Data Source=srv"))));
}

TEST_F(EditorDialog, UnknownProviderIsShownAndKept) {
  const QString init = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\db.mdb;Mode=Share Deny None");
  writeFile(writeUdl(init));
  open();
  EXPECT_EQ(find<QListWidget>("providerList")->count(), 6);
  EXPECT_EQ(find<QListWidget>("providerList")->currentItem()->text(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
  clickOk();
  EXPECT_EQ(asText(readBytes(path)),
            asText(writeUdl(QStringLiteral(
                "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\db.mdb;Mode=\"Share Deny None\""))));
}

// A file that is not a data link opens with the error naming it, and is replaced only when the user says so.
TEST_F(EditorDialog, UnparsableFileIsNotReplacedUnasked) {
  const QByteArray garbage("<html>\n[oledb]\n");
  writeFile(garbage);
  open();
  EXPECT_EQ(prompts.errors, QStringList{datalinkeditor::messages::unparsableFile(path)});
  EXPECT_TRUE(prompts.errors.front().contains(path));
  type(find<QLineEdit>("serverEdit"), QStringLiteral("srv"));

  prompts.answer = false;
  clickOk();
  EXPECT_EQ(prompts.questions, QStringList{datalinkeditor::messages::confirmReplace(path)});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(readBytes(path), garbage);

  prompts.answer = true;
  clickOk();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(asText(readBytes(path)),
            asText(writeUdl(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv"))));
}

// The box stands over the dialog: not before the dialog is on the screen, and once however often it is shown.
TEST_F(EditorDialog, WhatCouldNotBeReadIsToldOnceTheDialogIsShown) {
  writeFile(QByteArray("<html>\n"));
  make();
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompts.errors.isEmpty());
  dialog->show();
  EXPECT_TRUE(prompts.errors.isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(prompts.errors, QStringList{datalinkeditor::messages::unparsableFile(path)});
  dialog->hide();
  dialog->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(prompts.errors.size(), 1);
}

TEST_F(EditorDialog, InitStringThatBreaksTheGrammarIsNotReplacedUnasked) {
  const QByteArray broken = writeUdl(QStringLiteral("Provider=SQLOLEDB.1;Data Source=\"unclosed"));
  writeFile(broken);
  open();
  EXPECT_EQ(prompts.errors, QStringList{datalinkeditor::messages::unparsableFile(path)});
  prompts.answer = false;
  clickOk();
  EXPECT_EQ(readBytes(path), broken);
}

// A file that cannot be written: the system's reason, the dialog stays with what was typed, nothing left behind.
TEST_F(EditorDialog, WriteErrorKeepsTheDialogOpen) {
  path = folder.filePath(QStringLiteral("missing/MSSQL.udl"));
  open();
  type(find<QLineEdit>("serverEdit"), QStringLiteral("srv"));
  clickOk();
  EXPECT_TRUE(dialog->isVisible());
  // The system's reason as Qt gives it, in Qt's Chinese.
  const QString missing = QCoreApplication::translate("QIODevice", "No such file or directory");
  EXPECT_EQ(prompts.errors, QStringList{datalinkeditor::messages::cannotSave(path, missing)});
  EXPECT_EQ(find<QLineEdit>("serverEdit")->text(), QStringLiteral("srv"));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A save cut short (here by a file size limit, as a full disk would) leaves the old file whole and nothing beside it.
TEST_F(EditorDialog, SaveCutShortLeavesTheOldFileWhole) {
  writeFile(fixture("windows_sqloledb.udl"));
  open();
  type(find<QLineEdit>("serverEdit"), QStringLiteral("a-server-name-long-enough-for-the-new-file-to-pass-the-limit"));
  {
    const FileSizeLimit limit;
    ASSERT_TRUE(limit.active());
    clickOk();
  }
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(prompts.errors,
            QStringList{datalinkeditor::messages::cannotSave(path, QString::fromLocal8Bit(std::strerror(EFBIG)))});
  EXPECT_EQ(readBytes(path), fixture("windows_sqloledb.udl"));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("MSSQL.udl")});
}

// As for a user on the machine-wide file that root made: the file stays, the dialog says why and stays open.
TEST_F(EditorDialog, FileInAFolderWithoutWritePermissionStaysAsItWas) {
  writeFile(fixture("windows_sqloledb.udl"));
  fs::permissions(folder.path().toStdString(), fs::perms(0555));
  open();
  type(find<QLineEdit>("serverEdit"), QStringLiteral("elsewhere"));
  {
    testsupport::OrdinaryUser user;
    clickOk();
  }
  fs::permissions(folder.path().toStdString(), fs::perms::owner_all);
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_TRUE(prompts.errors.front().startsWith(datalinkeditor::messages::cannotSave(path, {})))
      << prompts.errors.front().toStdString();
  EXPECT_EQ(readBytes(path), fixture("windows_sqloledb.udl"));
}

// The server field drops down the servers found on the network, collected under the busy cursor when it first
// opens and again on "刷新"; an entry chosen is the data link's server, and what the user typed stays until then.
TEST_F(EditorDialog, ServerListHoldsTheServersFoundAndTheOneChosenIsSaved) {
  open();
  auto* serverBox = find<QComboBox>("serverBox");
  const auto items = [&] {
    QStringList texts;
    for (int i = 0; i < serverBox->count(); ++i) texts << serverBox->itemText(i);
    return texts;
  };
  type(find<QLineEdit>("serverEdit"), QStringLiteral("db"));
  checks.servers = {QStringLiteral("DB01"), QStringLiteral("DB01\\SQLEXPRESS"), QStringLiteral("DB02\\REPORTS")};

  serverBox->showPopup();
  EXPECT_EQ(items(), checks.servers);
  EXPECT_TRUE(serverBox->view()->isVisible());
  EXPECT_EQ(find<QLineEdit>("serverEdit")->text(), QStringLiteral("db"));
  serverBox->hidePopup();
  serverBox->showPopup();
  EXPECT_EQ(checks.searches.size(), 1) << "opened again, the list is not collected again";

  QAbstractItemView* list = serverBox->view();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(find<QLineEdit>("serverEdit")->text(), QStringLiteral("DB01\\SQLEXPRESS"));

  checks.servers = {QStringLiteral("DB03")};
  click(find<QPushButton>("refreshButton"));
  EXPECT_EQ(find<QPushButton>("refreshButton")->text(), QStringLiteral("刷新(&R)"));
  EXPECT_EQ(items(), checks.servers);
  EXPECT_TRUE(serverBox->view()->isVisible());
  EXPECT_EQ(find<QLineEdit>("serverEdit")->text(), QStringLiteral("DB01\\SQLEXPRESS"));
  serverBox->hidePopup();
  EXPECT_EQ(checks.searches, (QList<bool>{true, true}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  clickOk();
  EXPECT_EQ(asText(readBytes(path)),
            asText(writeUdl(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=DB01\\SQLEXPRESS"))));
}

// Nothing answering is an empty list, not an error.
TEST_F(EditorDialog, ServerListIsEmptyWhenNoneAnswers) {
  open();
  auto* serverBox = find<QComboBox>("serverBox");
  serverBox->showPopup();
  EXPECT_EQ(serverBox->count(), 0);
  EXPECT_EQ(checks.searches.size(), 1);
  EXPECT_TRUE(prompts.errors.isEmpty());
  serverBox->hidePopup();
}

struct CheckCase : testsupport::NamedCase {
  std::function<void()> outcome;
  bool answered;
  // What the dialog shows for it.
  QStringList errors;
};

class ServerCheck : public EditorDialog, public testing::WithParamInterface<CheckCase> {};

// "测试连接" and the database drop-down ask with what the pages hold, the typed password included though it is not
// to be saved; the list is asked for without the database, which may be half typed. Each runs under the busy
// cursor, and what it answers is told with the cursor back.
TEST_P(ServerCheck, AsksWithThePagesUnderTheBusyCursorAndTellsTheOutcome) {
  const CheckCase& c = GetParam();
  open();
  type(find<QLineEdit>("serverEdit"), QStringLiteral("srv"));
  type(find<QLineEdit>("userEdit"), QStringLiteral("sa"));
  type(find<QLineEdit>("passwordEdit"), QStringLiteral("Secret-1"));
  auto* databaseBox = find<QComboBox>("databaseBox");
  type(databaseBox->lineEdit(), QStringLiteral("Sal"));
  checks.outcome = c.outcome;
  checks.databases = {QStringLiteral("master"), QStringLiteral("Sales"), QStringLiteral("销售数据")};

  click(find<QPushButton>("testButton"));
  EXPECT_EQ(checks.asked, QStringList{QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;"
                                                     "User ID=sa;Password=Secret-1;Initial Catalog=Sal")});
  EXPECT_EQ(prompts.informations, c.answered ? QStringList{QStringLiteral("测试连接成功。")} : QStringList());
  EXPECT_EQ(prompts.errors, c.errors);

  prompts.errors.clear();
  databaseBox->showPopup();
  EXPECT_EQ(checks.asked.last(), QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;"
                                                "User ID=sa;Password=Secret-1"));
  QStringList items;
  for (int i = 0; i < databaseBox->count(); ++i) items << databaseBox->itemText(i);
  EXPECT_EQ(items, c.answered ? checks.databases : QStringList());
  EXPECT_EQ(databaseBox->view()->isVisible(), c.answered);
  EXPECT_EQ(databaseBox->currentText(), QStringLiteral("Sal"));
  EXPECT_EQ(prompts.errors, c.errors);
  databaseBox->hidePopup();

  EXPECT_EQ(checks.busy, (QList<bool>{true, true}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(prompts.shownWhileBusy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerCheck,
    testing::Values(CheckCase{"answered", [] {}, true, {}},
                    CheckCase{"refused", [] { throw dataaccess::Error(u"Login failed for user 'sa'"); },
                              false, {QStringLiteral("Login failed for user 'sa'")}},
                    CheckCase{"loginPromptCancelled", [] { throw dataaccess::SilentAbort(); }, false, {}}),
    testsupport::caseName);

}  // namespace
