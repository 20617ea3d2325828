#include "MSSQLlogmove/picture.h"

#include <QPainter>

namespace ui {

Picture::Picture(QImage image, Fit fit, QWidget* parent) : QWidget(parent), image_(std::move(image)), fit_(fit) {}

void Picture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (fit_ == Fit::OwnSize) {
    painter.drawImage(QPoint(0, 0), image_);
    return;
  }
  // The painter's own scaling samples too few source pixels when it shrinks a picture by half or more; an image
  // scaled beforehand at the screen's resolution keeps fine detail, such as a QR code's modules, readable.
  const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
  const qreal ratio = devicePixelRatioF();
  QImage scaled = image_.scaled(fitted * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled.setDevicePixelRatio(ratio);
  painter.drawImage(QPoint(0, 0), scaled);
}

}  // namespace ui
