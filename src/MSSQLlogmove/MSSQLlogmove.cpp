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
#include "window_design/window_design.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <limits>

namespace {

// The folder field starts with the backup folder the tool offers everywhere, the command line's too.
static_assert(window_design::control(u"edt1").caption == maintenance::DefaultBackupFolder);

using ui::designText;
using ui::place;
using ui::placeLabel;
using ui::setPanelFrame;

// A push button of the design, in the window.
QPushButton* makeButton(QWidget* parent, const window_design::Control& design) {
  auto* button = place(new QPushButton(designText(design), parent), design);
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
  using window_design::control;
  setObjectName(qtedge::toQString(window_design::WindowName));
  setWindowTitle(qtedge::toQString(window_design::Caption));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  move(window_design::WindowLeft, window_design::WindowTop);
  setFixedSize(window_design::ClientWidth, window_design::ClientHeight);
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(window_design::BackgroundRgb));
  setPalette(background);
  setAutoFillBackground(true);
  setFont(ui::windowFont());

  qry1.addSql(connection::DatabaseListQuery);

  lbl5 = new QLabel(designText(control(u"lbl5")), this);
  lbl5->setFont(ui::windowFont());
  placeLabel(lbl5, control(u"lbl5"));
  Label3 = placeLabel(new QLabel(designText(control(u"Label3")), this), control(u"Label3"));
  btn1 = makeButton(this, control(u"btn1"));
  连接数据库 = makeButton(this, control(u"连接数据库"));
  chklst1 = place(new QListWidget(this), control(u"chklst1"));
  chklst1->setSelectionMode(QAbstractItemView::SingleSelection);
  chklst1->setUniformItemSizes(true);
  删除数据库日志 = makeButton(this, control(u"删除数据库日志"));
  删除数据库日志->setFont(ui::windowFont());
  pnl1 = place(new QFrame(this), control(u"pnl1"));
  setPanelFrame(*pnl1);
  lbl1 = placeLabel(new QLabel(designText(control(u"lbl1")), pnl1), control(u"lbl1"));
  rb1 = place(new QRadioButton(designText(control(u"rb1")), pnl1), control(u"rb1"));
  rb1->setChecked(true);
  rb2 = place(new QRadioButton(designText(control(u"rb2")), pnl1), control(u"rb2"));
  edt1 = place(new ui::ClickLineEdit(designText(control(u"edt1")), pnl1), control(u"edt1"));
  edt1->setMaxLength(std::numeric_limits<int>::max());
  rb3 = place(new QRadioButton(designText(control(u"rb3")), pnl1), control(u"rb3"));
  Button1 = makeButton(this, control(u"Button1"));
  auto* vendorPanel = place(new ui::VendorPanel(this), control(u"Panel1"));
  Panel1 = vendorPanel;
  img1 = vendorPanel->logo();
  Label2 = vendorPanel->link();
  Label1 = vendorPanel->vendorName();
  img2 = vendorPanel->qrCode();
  lbl2 = vendorPanel->qrCaption();

  for (QRadioButton* button : {rb1, rb2, rb3}) keepCheckedRadioTabStop(button);
  for (size_t i = 0; i + 1 < std::size(window_design::TabOrder); ++i)
    QWidget::setTabOrder(findChild<QWidget*>(qtedge::toQString(window_design::TabOrder[i])),
                         findChild<QWidget*>(qtedge::toQString(window_design::TabOrder[i + 1])));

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
  if (const std::optional<std::u16string> folder = services_.folderBrowser.chooseFolder(
          std::u16string(window_design::FolderBrowserCaption)))
    edt1->setText(qtedge::toQString(*folder));
}

// Whether a browser could be started is the desktop's business; the tool reports nothing.
void TMSSQL::Label2Click(QObject*) {
  services_.webBrowser.openUrl(qtedge::toU16String(ui::vendorWebsite().toString()));
}
