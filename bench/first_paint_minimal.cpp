// The floor for Quorvel's first paint: a plain Qt Widgets program that shows what Quorvel's window shows and no
// more, in plain labels: a window of its size and colour, every text of the window at its place in the same Kai
// font and sizes, and the same two pictures, decoded from the same embedded files. Quorvel beyond this is what the
// tool itself adds: its controls, its data-access layer, its translation.

#include "first_paint_probe.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace {

QFont kai(int pixelSize) {
  QFont font(QStringLiteral("楷体"));
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}

QLabel* text(QWidget* parent, const QString& s, int left, int top, int pixelSize = 16) {
  auto* label = new QLabel(s, parent);
  label->setFont(kai(pixelSize));
  label->move(left, top);
  return label;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  FirstPaintProbe probe;
  application.installEventFilter(&probe);
  QFont::insertSubstitution(QStringLiteral("楷体"), QStringLiteral("AR PL UKai CN"));
  QWidget window;
  window.setWindowTitle(QStringLiteral("QuorvelV9.12"));
  window.setFixedSize(643, 430);
  QPalette background = window.palette();
  background.setColor(QPalette::Window, QColor(0xB9, 0xD1, 0xEA));
  window.setPalette(background);
  window.setAutoFillBackground(true);

  text(&window,
       QStringLiteral("‘选择数据库’报错时，关掉程序，使用管理员权限运行即可。\r\n\r\n使用说明：\r\n"
                      "1.点击‘选择数据库’,填写数据源信息,测试成功后确定。\r\n"
                      "2.点击‘连接数据库’,列表中显示数据源中的数据库信息。\r\n"
                      "3.选择需要清理日志的数据库，点击‘清理数据库日志’。\r\n4.以上步骤操作完即可。\r\n\r\n"),
       159, 31);
  text(&window, QStringLiteral("备份功能需要到数据库安装的实体机上方可使用！"), 159, 209);
  text(&window, QStringLiteral("选择数据库"), 30, 4);
  text(&window, QStringLiteral("连接数据库"), 30, 35);
  text(&window, QStringLiteral("清理数据库日志"), 20, 66);
  text(&window, QStringLiteral("备份数据库"), 40, 294);
  text(&window, QStringLiteral("日志备份"), 50, 322);
  text(&window, QStringLiteral("完整备份"), 50, 349);
  text(&window, QStringLiteral("差异备份"), 50, 372);
  text(&window, QStringLiteral("路径:"), 5, 398);
  text(&window, QStringLiteral("D:\\SQLBAK"), 56, 398);
  text(&window, QStringLiteral("了解更多……"), 505, 256, 19);
  text(&window, QStringLiteral("Marveth\r\n专注数据库管理与维护工具。"), 169, 255, 19);
  text(&window, QStringLiteral("微\r\n信\r\n服\r\n务\r\n号"), 280, 310, 20);

  auto* logo = new QLabel(&window);
  logo->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/vendor_logo.png"))));
  logo->setGeometry(371, 311, 289, 113);
  auto* qr = new QLabel(&window);
  qr->setPixmap(QPixmap::fromImage(
      QImage(QStringLiteral(":/vendor_qr.jpg")).scaled(121, 127, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  qr->setGeometry(159, 299, 121, 127);

  window.show();
  return application.exec();
}
