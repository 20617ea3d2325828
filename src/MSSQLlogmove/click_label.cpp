#include "MSSQLlogmove/click_label.h"

#include <QMouseEvent>

namespace ui {

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The release reaches the label that got the press; released outside it, the press is abandoned as with a button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace ui
