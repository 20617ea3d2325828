#include "platform/qt_services.h"

#include "platform/folder_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>

namespace platform {

void QtMessageBox::showMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title_, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtErrorBox::showError(const QString& text) {
  // Server messages quote names as the user gave them: "<b>x</b>" is a database's name, not markup.
  QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::optional<QString> QtFolderBrowser::chooseFolder(const QString& caption) {
  // The window that asked is the active one; the dialog stays above it and is centred on its screen.
  FolderDialog dialog(caption, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFolder();
}

void DetachedDataLinkEditor::open(const QString& file) {
  // The editor is a program of its own, installed beside the tool; the tool neither waits for it nor learns
  // whether it started, as with the shell's "open".
  QProcess::startDetached(QCoreApplication::applicationDirPath() + QStringLiteral("/datalink-editor"), {file});
}

void DesktopWebBrowser::openUrl(const QUrl& address) { QDesktopServices::openUrl(address); }

std::optional<QString> askPassword(const QString& title, const QString& login, const QString& server) {
  // The prompt comes while the tool connects, under the busy cursor of the handler that connects; the user types
  // into it with the normal arrow.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  bool ok = false;
  const QString password =
      QInputDialog::getText(nullptr, title, QStringLiteral("服务器 %1 上登录名 %2 的密码：").arg(server, login),
                            QLineEdit::Password, QString(), &ok);
  QApplication::restoreOverrideCursor();
  if (!ok) return std::nullopt;
  return password;
}

}  // namespace platform
