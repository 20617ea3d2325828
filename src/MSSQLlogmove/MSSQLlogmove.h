#pragma once
// The tool's one window: its controls with their places, texts and fonts, the query object every database action
// uses, and which handler each clickable control runs.

#include "dataaccess/query.h"
#include "platform/services.h"

#include <QWidget>

#include <string>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ui {
class ClickLabel;
class ClickLineEdit;
class Picture;
}

// Handlers are plain member functions connected through ui::connectHandler: moc does not accept the Chinese
// names under slots:, and the connection is where an exception leaving a handler is caught.
class TMSSQL : public QWidget {
  Q_OBJECT
 public:
  // dataLinkFile: the data link file that "选择数据库" edits and "连接数据库" connects through.
  TMSSQL(platform::Services services, QString dataLinkFile, QWidget* parent = nullptr);
  ~TMSSQL() override;

  dataaccess::Query qry1;
  QPushButton* btn1;
  QPushButton* 连接数据库;
  QListWidget* chklst1;
  QPushButton* 删除数据库日志;
  QFrame* pnl1;
  QPushButton* Button1;
  QRadioButton* rb1;
  QRadioButton* rb2;
  ui::ClickLineEdit* edt1;
  QLabel* lbl1;
  QRadioButton* rb3;
  QLabel* lbl5;
  QFrame* Panel1;
  ui::Picture* img1;
  ui::ClickLabel* Label2;
  QLabel* Label1;
  QLabel* Label3;
  ui::Picture* img2;
  QLabel* lbl2;

  void btn1Click(QObject* Sender);
  void 连接数据库Click(QObject* Sender);
  void 删除数据库日志Click(QObject* Sender);
  void Button1Click(QObject* Sender);
  void edt1Click(QObject* Sender);
  void Label2Click(QObject* Sender);

 private:
  platform::Services services_;
  std::u16string dataLinkFile_;
};
