// The Qt dialogs behind the platform services, answered by a timer while they are modal.

#include "qt_edge/folder_dialog.h"
#include "qt_edge/qt_services.h"
#include "qt_edge/qt_text.h"
#include "named_case.h"
#include "print_qstring.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Calls answer with the modal dialog once it is up; gives up after five seconds.
void answerModalDialog(std::function<void(QWidget*)> answer) {
  // Parenting the timer to the application keeps it alive after this function returns and before
  // the dialog opens.
  auto* timer = new QTimer(qApp);
  // Shared so that the copies of the lambda Qt stores all keep one counter.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
    QWidget* dialog = QApplication::activeModalWidget();
    // Each 20 ms tick without a modal widget counts as a try; 250 tries at 20 ms is the
    // five-second limit.
    if (!dialog && ++*tries < 250) return;
    // After stopping, the timer never fires again. If no dialog came, answer never runs and the
    // caller's variables keep their starting values, so its checks fail.
    timer->deleteLater();
    timer->stop();
    if (dialog) answer(dialog);
  });
  // Must be started before the blocking dialog call, since only that dialog's own event loop fires
  // the timer.
  timer->start(20);
}

TEST(QtDialogs, MessageBoxIsPlainWithOneButtonAndTheTitle) {
  QString title, text;
  // Starting from Critical and zero makes NoIcon and one button prove they were read from the box.
  QMessageBox::Icon icon = QMessageBox::Critical;
  qsizetype buttons = 0;
  answerModalDialog([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->buttons().size();
    box->accept();
  });
  // Blocks in the box's event loop until the timer's answer accepts it.
  platform::QtMessageBox(QStringLiteral("Quorvel")).showMessage(u"删除日志成功！！");
  EXPECT_EQ(title, QStringLiteral("Quorvel"));
  EXPECT_EQ(text, QStringLiteral("删除日志成功！！"));
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_EQ(buttons, 1);
}

// A server message quotes names as they were given; "<b>x</b>" must reach the user as those characters.
TEST(QtDialogs, BoxesShowServerTextAsPlainText) {
  const QString text = QStringLiteral("Database '<b>x</b>' does not exist");
  for (const bool error : {false, true}) {
    // Starts at AutoText, so only a box that sets plain text passes.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerModalDialog([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      format = box->textFormat();
      shown = box->text();
      icon = box->icon();
      box->accept();
    });
    // The message box and the error box are both checked with the same text.
    if (error) platform::QtErrorBox(QStringLiteral("Quorvel")).showError(qtedge::toU16String(text));
    else platform::QtMessageBox(QStringLiteral("Quorvel")).showMessage(qtedge::toU16String(text));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
  }
}

struct PasswordCase : testsupport::NamedCase {
  // Whether the answer accepts or rejects the prompt; result is what askPassword must then return.
  bool accept;
  std::optional<QString> result;
};

class PasswordDialogTest : public testing::TestWithParam<PasswordCase> {};

// The prompt comes while a handler connects under the busy cursor: the user types into it with the arrow, and the
// busy cursor is back once it has closed.
TEST_P(PasswordDialogTest, AsksWithHiddenEchoAndCancelGivesNoValue) {
  QString title;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  std::optional<Qt::CursorShape> cursor;
  answerModalDialog([&](QWidget* dialog) {
    auto* input = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    title = input->windowTitle();
    echo = input->textEchoMode();
    // Reads the top of the override-cursor stack while the prompt is open; it stays empty if no
    // override is set.
    if (const QCursor* over = QGuiApplication::overrideCursor()) cursor = over->shape();
    // A value with a semicolon and a quote must come back unchanged when accepted.
    input->setTextValue(QStringLiteral("pa;ss'word"));
    // Rejecting must give no value even though text was typed.
    GetParam().accept ? input->accept() : input->reject();
  });
  // Plays the part of a handler's busy cursor, so the test can see the prompt show the arrow and
  // then restore the busy cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  EXPECT_EQ(platform::askPassword(QStringLiteral("Quorvel"), QStringLiteral("sa"), QStringLiteral("db1")),
            GetParam().result);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Pops the override pushed above so later tests start without one.
  QApplication::restoreOverrideCursor();
  EXPECT_EQ(cursor, Qt::ArrowCursor);
  EXPECT_EQ(title, QStringLiteral("Quorvel"));
  EXPECT_EQ(echo, QLineEdit::Password);
}

QStringList buttonTexts(QWidget* dialog) {
  QStringList texts;
  // Collects buttons from every button box in the dialog, including the message box's own.
  for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
    for (auto* button : box->buttons()) texts << button->text();
  }
  return texts;
}

// Qt's standard buttons read as the rest of the window does, with Qt's Chinese translation loaded.
TEST(QtDialogs, StandardButtonsAreChinese) {
  QStringList message, error, password;
  // Each dialog below gets its own answer timer, started just before the call that opens it.
  answerModalDialog([&](QWidget* dialog) {
    message = buttonTexts(dialog);
    qobject_cast<QDialog*>(dialog)->accept();
  });
  platform::QtMessageBox(QStringLiteral("Quorvel")).showMessage(u"删除日志成功！！");
  answerModalDialog([&](QWidget* dialog) {
    error = buttonTexts(dialog);
    qobject_cast<QDialog*>(dialog)->accept();
  });
  platform::QtErrorBox(QStringLiteral("Quorvel")).showError(u"x");
  answerModalDialog([&](QWidget* dialog) {
    password = buttonTexts(dialog);
    qobject_cast<QDialog*>(dialog)->reject();
  });
  platform::askPassword(QStringLiteral("Quorvel"), QStringLiteral("sa"), QStringLiteral("db1"));
  EXPECT_EQ(message, QStringList{QStringLiteral("确定")});
  EXPECT_EQ(error, QStringList{QStringLiteral("确定")});
  // The password prompt must offer two buttons in this order.
  EXPECT_EQ(password, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
}

INSTANTIATE_TEST_SUITE_P(Answers, PasswordDialogTest,
                         testing::Values(PasswordCase{"accepted", true, QStringLiteral("pa;ss'word")},
                                         PasswordCase{"cancelled", false, std::nullopt}),
                         testsupport::caseName);

// The folder browser over the window that asked: modal, above that window and centred on its screen; OK gives the
// selected folder, cancel and Escape give none.
enum class FolderAnswer { Ok, Cancel, Escape };

// Gives failure output a readable name for each answer instead of raw bytes.
void PrintTo(FolderAnswer a, std::ostream* out) {
  *out << (a == FolderAnswer::Ok ? "ok" : a == FolderAnswer::Cancel ? "cancel" : "escape");
}

class FolderBrowserTest : public testing::TestWithParam<FolderAnswer> {};

TEST_P(FolderBrowserTest, AnswersAsTheUserDid) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QWidget owner;
  // The owner is shown and made active so the browser finds it as the window that asked.
  owner.setGeometry(40, 40, 643, 430);
  owner.show();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

  QWidget* parent = nullptr;
  Qt::WindowModality modality = Qt::NonModal;
  QPoint centre;
  answerModalDialog([&](QWidget* shown) {
    auto* dialog = dynamic_cast<platform::FolderDialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    parent = dialog->parentWidget();
    modality = dialog->windowModality();
    centre = dialog->geometry().center();
    // The dialog holds a tree over a file-system model; selecting the temporary folder gives OK
    // something to return.
    auto* tree = dialog->findChild<QTreeView*>();
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    tree->setCurrentIndex(model->index(folder.path()));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    switch (GetParam()) {
      case FolderAnswer::Ok: QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton); break;
      case FolderAnswer::Cancel: QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton); break;
      case FolderAnswer::Escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
    }
  });
  platform::QtFolderBrowser browser;
  const std::optional<std::u16string> chosen = browser.chooseFolder(u"文件夹");
  EXPECT_EQ(chosen, GetParam() == FolderAnswer::Ok ? std::optional(qtedge::toU16String(folder.path())) : std::nullopt);
  EXPECT_EQ(parent, &owner);
  EXPECT_EQ(modality, Qt::ApplicationModal);
  // Allows four pixels of rounding between the dialog's centre and the centre of the owner
  // screen's available area.
  EXPECT_LE((centre - owner.screen()->availableGeometry().center()).manhattanLength(), 4);
}

INSTANTIATE_TEST_SUITE_P(Answers, FolderBrowserTest,
                         testing::Values(FolderAnswer::Ok, FolderAnswer::Cancel, FolderAnswer::Escape),
                         [](const auto& info) {
                           // Uses the same names as PrintTo, so they appear in the generated test
                           // names.
                           return std::string(info.param == FolderAnswer::Ok       ? "ok"
                                              : info.param == FolderAnswer::Cancel ? "cancel"
                                                                                   : "escape");
                         });

}  // namespace
