#pragma once

#include <QLabel>

namespace ui {

// A label that reports a click of the left mouse button on it; QLabel itself has no click event. It takes no
// focus and keeps the normal pointer, like any label.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace ui
