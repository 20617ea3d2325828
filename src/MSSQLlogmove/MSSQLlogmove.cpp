#include "MSSQLlogmove/MSSQLlogmove.h"

#include "MSSQLlogmove/busy_cursor.h"
#include "MSSQLlogmove/check_list.h"
#include "MSSQLlogmove/click_label.h"
#include "MSSQLlogmove/click_line_edit.h"
#include "MSSQLlogmove/connect_handler.h"
#include "MSSQLlogmove/placement.h"
#include "MSSQLlogmove/vendor_panel.h"
#include "MSSQLlogmove/window_font.h"
#include "connection/data_link_file.h"
#include "connection/database_list.h"
#include "maintenance/backup.h"
#include "maintenance/log_cleanup.h"
#include "qt_edge/qt_text.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <limits>

namespace {

using ui::place;
using ui::placeLabel;
using ui::setPanelFrame;

const QString InstructionText = QStringLiteral(
    "‘选择数据库’报错时，关掉程序，使用管理员权限运行即可。\r\n"
    "\r\n"
    "使用说明：\r\n"
    "1.点击‘选择数据库’,填写数据源信息,测试成功后确定。\r\n"
    "2.点击‘连接数据库’,列表中显示数据源中的数据库信息。\r\n"
    "3.选择需要清理日志的数据库，点击‘清理数据库日志’。\r\n"
    "4.以上步骤操作完即可。\r\n"
    "\r\n");

QPushButton* makeButton(QWidget* parent, const QString& text) {
  auto* button = new QPushButton(text, parent);
  // Outside a dialog a push button takes Enter only when it is an auto-default button.
  button->setAutoDefault(true);
  return button;
}

// Of a group of radio buttons only the checked one is a tab stop; the others still take the focus by mouse.
void keepCheckedRadioTabStop(QRadioButton* button) {
  const auto update = [button](bool checked) { button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); };
  update(button->isChecked());
  QObject::connect(button, &QRadioButton::toggled, button, update);
}

}  // namespace

TMSSQL::TMSSQL(platform::Services services, QString dataLinkFile, QWidget* parent)
    : QWidget(parent), services_(services), dataLinkFile_(qtedge::toU16String(dataLinkFile)) {
  setObjectName(QStringLiteral("MSSQL"));
  setWindowTitle(QStringLiteral("QuorvelV9.12"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  move(536, 219);
  setFixedSize(643, 430);
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(0xB9, 0xD1, 0xEA));
  setPalette(background);
  setAutoFillBackground(true);
  setFont(ui::windowFont());

  qry1.addSql(connection::DatabaseListQuery);

  lbl5 = new QLabel(InstructionText, this);
  lbl5->setFont(ui::windowFont());
  placeLabel(lbl5, "lbl5", 159, 31);
  Label3 = placeLabel(new QLabel(QStringLiteral("备份功能需要到数据库安装的实体机上方可使用！"), this), "Label3", 159, 209);
  btn1 = place(makeButton(this, QStringLiteral("选择数据库")), "btn1", 0, 0, 153, 25);
  连接数据库 = place(makeButton(this, QStringLiteral("连接数据库")), "连接数据库", 0, 31, 153, 25);
  chklst1 = place(new QListWidget(this), "chklst1", 0, 93, 153, 187);
  chklst1->setSelectionMode(QAbstractItemView::SingleSelection);
  chklst1->setUniformItemSizes(true);
  删除数据库日志 = place(makeButton(this, QStringLiteral("清理数据库日志")), "删除数据库日志", 0, 62, 153, 25);
  删除数据库日志->setFont(ui::windowFont());
  pnl1 = place(new QFrame(this), "pnl1", 0, 286, 153, 139);
  setPanelFrame(*pnl1);
  lbl1 = placeLabel(new QLabel(QStringLiteral("路径:"), pnl1), "lbl1", 5, 112);
  rb1 = place(new QRadioButton(QStringLiteral("完整备份"), pnl1), "rb1", 31, 63, 113, 17);
  rb1->setChecked(true);
  rb2 = place(new QRadioButton(QStringLiteral("差异备份"), pnl1), "rb2", 31, 86, 113, 17);
  edt1 = place(new ui::ClickLineEdit(QString::fromUtf16(maintenance::DefaultBackupFolder), pnl1), "edt1", 54, 109, 91, 24);
  edt1->setMaxLength(std::numeric_limits<int>::max());
  rb3 = place(new QRadioButton(QStringLiteral("日志备份"), pnl1), "rb3", 31, 36, 113, 17);
  Button1 = place(makeButton(this, QStringLiteral("备份数据库")), "Button1", 22, 290, 113, 25);
  auto* vendorPanel = place(new ui::VendorPanel(this), "Panel1", 159, 247, 476, 175);
  Panel1 = vendorPanel;
  img1 = vendorPanel->logo();
  Label2 = vendorPanel->link();
  Label1 = vendorPanel->vendorName();
  img2 = vendorPanel->qrCode();
  lbl2 = vendorPanel->qrCaption();

  for (QRadioButton* button : {rb1, rb2, rb3}) keepCheckedRadioTabStop(button);
  QWidget::setTabOrder(btn1, 连接数据库);
  QWidget::setTabOrder(连接数据库, chklst1);
  QWidget::setTabOrder(chklst1, 删除数据库日志);
  QWidget::setTabOrder(删除数据库日志, rb1);
  QWidget::setTabOrder(rb1, rb2);
  QWidget::setTabOrder(rb2, edt1);
  QWidget::setTabOrder(edt1, rb3);
  QWidget::setTabOrder(rb3, Button1);

  platform::ErrorBox& errors = services_.errorBox;
  ui::connectHandler(btn1, &QPushButton::clicked, this, &TMSSQL::btn1Click, errors);
  ui::connectHandler(连接数据库, &QPushButton::clicked, this, &TMSSQL::连接数据库Click, errors);
  ui::connectHandler(删除数据库日志, &QPushButton::clicked, this, &TMSSQL::删除数据库日志Click, errors);
  ui::connectHandler(Button1, &QPushButton::clicked, this, &TMSSQL::Button1Click, errors);
  ui::connectHandler(edt1, &ui::ClickLineEdit::clicked, this, &TMSSQL::edt1Click, errors);
  ui::connectHandler(Label2, &ui::ClickLabel::clicked, this, &TMSSQL::Label2Click, errors);

  btn1->setFocus();
}

TMSSQL::~TMSSQL() = default;

void TMSSQL::btn1Click(QObject*) { connection::openDataLinkFile(dataLinkFile_, services_.dataLinkEditor); }

void TMSSQL::连接数据库Click(QObject*) {
  ui::CheckListNames names(*chklst1);
  const platform::BusyCursor busy;
  connection::listDatabases(qry1, names, dataLinkFile_);
}

// The listing's rows are let go before the names are gathered from the check list: at 32,767 names each is
// megabytes, and the action closes the query anyway.
void TMSSQL::删除数据库日志Click(QObject*) {
  qry1.close();
  const std::u16string done =
      ui::whileBusy([this] { return maintenance::cleanLogs(qry1, ui::checkListItems(*chklst1)); });
  services_.messageBox.showMessage(done);
}

void TMSSQL::Button1Click(QObject*) {
  qry1.close();
  std::vector<maintenance::CheckListItem> items = ui::checkListItems(*chklst1);
  const std::u16string folder = qtedge::toU16String(edt1->text());
  // The buttons are tested in the order rb1, rb2, rb3; the group keeps exactly one of them checked.
  const maintenance::TBackupKind kind = rb1->isChecked()   ? maintenance::bkFull
                                        : rb2->isChecked() ? maintenance::bkDifferential
                                                           : maintenance::bkLog;
  const std::u16string done = ui::whileBusy([&] { return maintenance::backUp(qry1, std::move(items), folder, kind); });
  services_.messageBox.showMessage(done);
}

// The browser starts with nothing chosen; only a chosen folder replaces the text, which stays editable by hand.
void TMSSQL::edt1Click(QObject*) {
  if (const std::optional<std::u16string> folder = services_.folderBrowser.chooseFolder(u"文件夹"))
    edt1->setText(qtedge::toQString(*folder));
}

// Whether a browser could be started is the desktop's business; the tool reports nothing.
void TMSSQL::Label2Click(QObject*) {
  services_.webBrowser.openUrl(qtedge::toU16String(ui::vendorWebsite().toString()));
}
