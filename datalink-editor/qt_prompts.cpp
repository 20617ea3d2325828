#include "datalink-editor/qt_prompts.h"

#include "datalink-editor/messages.h"

#include <QMessageBox>

namespace datalinkeditor {
namespace {

int ask(QWidget* owner, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton preferred) {
  QMessageBox box(icon, messages::title(), text, buttons, owner);
  // Server messages and paths are shown as sent, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(preferred);
  return box.exec();
}

}  // namespace

void QtPrompts::showError(const QString& text) {
  ask(owner_, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompts::showInformation(const QString& text) {
  ask(owner_, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::confirm(const QString& text) {
  // "否" is the default: replacing a file or saving a password in the clear takes a deliberate answer.
  return ask(owner_, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace datalinkeditor
