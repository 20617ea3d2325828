// The least a Qt Widgets program here does before its first paint: a window of Quorvel's size with one label of
// Chinese text in the same Kai font, bold, at the same height.

#include "first_paint_probe.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  FirstPaintProbe probe;
  application.installEventFilter(&probe);
  QWidget window;
  window.setFixedSize(643, 430);
  QFont font(QStringLiteral("AR PL UKai CN"));
  font.setPixelSize(16);
  font.setBold(true);
  QLabel label(QStringLiteral("选择需要清理日志的数据库"), &window);
  label.setFont(font);
  label.move(159, 31);
  window.show();
  return application.exec();
}
