#include "window_walk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace tour {

WindowWalk::WindowWalk(QWidget& window, QString pictureFolder) : window_(window), folder_(std::move(pictureFolder)) {}

Step WindowWalk::click(QAbstractButton* button, const QString& picture) {
  Step step{picture, button->text(), {}, false};
  bool answered = false;
  // The handler runs inside the click; a box it shows runs its own event loop, in which this timer finds it.
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (answered || !box) return;
    answered = true;
    step.message = box->text();
    step.error = box->icon() == QMessageBox::Critical;
    save(picture, box);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  watch.start();
  QTest::mouseClick(button, Qt::LeftButton);
  watch.stop();
  if (!answered) save(picture, nullptr);
  return step;
}

Step WindowWalk::picture(const QString& action, const QString& picture) {
  save(picture, nullptr);
  return {picture, action, {}, false};
}

// A box without an owner stands in the middle of the screen, which is where the window is on a desktop; here it
// is drawn over the middle of the window, with a frame of its own.
void WindowWalk::save(const QString& picture, QWidget* box) {
  QPixmap shot = window_.grab();
  if (box) {
    const QPixmap boxShot = box->grab();
    QRect place(QPoint(), boxShot.deviceIndependentSize().toSize());
    place.moveCenter(QRect(QPoint(), shot.deviceIndependentSize().toSize()).center());
    QPainter painter(&shot);
    painter.drawPixmap(place.topLeft(), boxShot);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawRect(place.adjusted(-1, -1, 0, 0));
  }
  const QString file = folder_ + QLatin1Char('/') + picture;
  if (!shot.save(file, "PNG")) throw std::runtime_error("cannot write " + file.toStdString());
}

}  // namespace tour
