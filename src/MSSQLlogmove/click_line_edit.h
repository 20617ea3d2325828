#pragma once

#include <QLineEdit>

namespace ui {

// An edit box that reports every mouse click into it, also when it has the focus already; QLineEdit itself has
// no click event.
class ClickLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace ui
