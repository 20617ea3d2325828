#include "qt_edge/qt_services.h"

#include "qt_edge/folder_dialog.h"
#include "qt_edge/qt_text.h"
#include "window_design/window_design.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace platform {

void QtMessageBox::showMessage(const std::u16string& text) {
  QMessageBox box(QMessageBox::NoIcon, title_, qtedge::toQString(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtErrorBox::showError(const std::u16string& text) {
  // Server messages quote names as the user gave them: "<b>x</b>" is a database's name, not markup.
  QMessageBox box(QMessageBox::Critical, title_, qtedge::toQString(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::optional<std::u16string> QtFolderBrowser::chooseFolder(const std::u16string& caption) {
  // The window that asked is the active one; the dialog stays above it and is centred on its screen.
  FolderDialog dialog(qtedge::toQString(caption), QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return qtedge::toU16String(dialog.selectedFolder());
}

void DetachedDataLinkEditor::open(const std::u16string& file) {
  // The editor is a program of its own, installed beside the tool; the tool neither waits for it nor learns
  // whether it started, as with the shell's "open".
  QProcess::startDetached(QCoreApplication::applicationDirPath() + QStringLiteral("/datalink-editor"),
                          {qtedge::toQString(file)});
}

void DesktopWebBrowser::openUrl(const std::u16string& address) {
  QDesktopServices::openUrl(QUrl(qtedge::toQString(address)));
}

std::optional<QString> askPassword(const QString& title, const QString& login, const QString& server) {
  // The prompt comes while the tool connects, under the busy cursor of the handler that connects; the user types
  // into it with the normal arrow.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  bool ok = false;
  const QString password =
      QInputDialog::getText(nullptr, title,
                            qtedge::toQString(window_design::passwordQuestion(qtedge::toU16String(login),
                                                                              qtedge::toU16String(server))),
                            QLineEdit::Password, QString(), &ok);
  QApplication::restoreOverrideCursor();
  if (!ok) return std::nullopt;
  return password;
}

}  // namespace platform
