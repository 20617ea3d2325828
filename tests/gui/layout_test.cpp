/*
 * Checks the window's static design. Each control's parent, place, size, text and resolved font
 * are compared against a table. Further tests cover label sizes and overlaps, the instruction
 * text, the window's fixed size and look, the panels' frames, and the state right after
 * construction. Labels are sized from their text, so the table gives them only a position, and
 * textSize computes the size a margin-free label would take in its own font. The last test saves a
 * grab of the window to disk for viewing by eye.
 */
#include "MSSQLlogmove/click_line_edit.h"
#include "connection/database_list.h"
#include "ink_pixels.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The family QFontInfo reports for the face actually matched, which differs from the family name
// the window requests.
const QString KaiFace = QStringLiteral("AR PL UKai CN");

struct ControlCase {
  const char* name;
  const char* parent;
  QRect geometry;  // a label's size is that of its text; the design's stands here
  const char* text;
};

// Decides whether a control is compared by position and text size instead of by full geometry.
bool isLabel(const QWidget& control) { return qobject_cast<const QLabel*>(&control) != nullptr; }

// A label's text in the label's resolved font, as a label without margins or indent measures it.
QSize textSize(const QLabel& label) {
  // The bounds are large enough that no line wraps. Alignment and tab expansion match how a label
  // lays out its text, and each line break in the text adds a line.
  return label.fontMetrics()
      .boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, label.text())
      .size();
}

// The design table: every control, its parent, place and size, and its text.
const ControlCase Controls[] = {
    {"lbl5", "MSSQL", {159, 31, 476, 144}, nullptr},  // the instruction text has a test of its own
    {"Label3", "MSSQL", {159, 209, 374, 16}, "备份功能需要到数据库安装的实体机上方可使用！"},
    {"btn1", "MSSQL", {0, 0, 153, 25}, "选择数据库"},
    {"连接数据库", "MSSQL", {0, 31, 153, 25}, "连接数据库"},
    {"chklst1", "MSSQL", {0, 93, 153, 187}, ""},
    {"删除数据库日志", "MSSQL", {0, 62, 153, 25}, "清理数据库日志"},
    {"pnl1", "MSSQL", {0, 286, 153, 139}, ""},
    {"lbl1", "pnl1", {5, 112, 43, 16}, "路径:"},
    {"rb1", "pnl1", {31, 63, 113, 17}, "完整备份"},
    {"rb2", "pnl1", {31, 86, 113, 17}, "差异备份"},
    {"edt1", "pnl1", {54, 109, 91, 24}, "D:\\SQLBAK"},
    {"rb3", "pnl1", {31, 36, 113, 17}, "日志备份"},
    {"Button1", "MSSQL", {22, 290, 113, 25}, "备份数据库"},
    {"Panel1", "MSSQL", {159, 247, 476, 175}, ""},
};

TEST_F(WindowTest, EveryControlHasItsParentPlaceTextAndFont) {
  for (const ControlCase& c : Controls) {
    SCOPED_TRACE(c.name);
    // Object names are matched as UTF-8, including names that are not ASCII.
    auto* control = window->findChild<QWidget*>(QString::fromUtf8(c.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget()->objectName(), QString::fromUtf8(c.parent));
    if (isLabel(*control)) {
      EXPECT_EQ(control->pos(), c.geometry.topLeft());
      // The size follows from the text in the label's resolved font, not from the table.
      EXPECT_EQ(control->size(), textSize(*qobject_cast<QLabel*>(control)));
    } else {
      EXPECT_EQ(control->geometry(), c.geometry);
    }
    if (c.text) {
      // Widgets with no text property, such as the list and the frames, give an empty string,
      // which is why the table holds "" for them. lbl5 holds null, so its text is skipped here.
      EXPECT_EQ(control->property("text").toString(), QString::fromUtf8(c.text));
    }
    // QFontInfo reports the font the system actually matched, so a missing face fails here even
    // though the requested font is set.
    const QFontInfo font(control->font());
    EXPECT_EQ(font.family(), KaiFace);
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(control->toolTip().isEmpty());
  }
}

// AR PL UKai sets a line of 16 pixels 18 high: sized to their text, the labels show every line whole, and each
// still leaves room for what lies below or beside it.
TEST_F(WindowTest, LabelsShowTheirWholeTextBesideTheirNeighbours) {
  for (QLabel* label : {window->lbl5, window->Label3, window->lbl1}) {
    SCOPED_TRACE(label->objectName().toStdString());
    const int inkAtOwnSize = InkPixels(*label);
    const QSize ownSize = label->size();
    // Growing the label by 40 by 40 leaves the ink count the same only if nothing was clipped at
    // its own size.
    label->resize(ownSize + QSize(40, 40));
    EXPECT_EQ(InkPixels(*label), inkAtOwnSize);
    label->resize(ownSize);
    // The label must sit inside its parent's contents rect, clear of the parent's frame.
    EXPECT_TRUE(label->parentWidget()->contentsRect().contains(label->geometry()));
  }
  // For example, with 18-pixel line spacing the label must be 162 pixels high.
  EXPECT_EQ(window->lbl5->height(), 9 * QFontMetrics(window->lbl5->font()).lineSpacing()) << "nine lines";
  EXPECT_LE(window->lbl5->geometry().bottom(), window->Label3->geometry().top());
  EXPECT_LE(window->Label3->geometry().bottom(), window->Panel1->geometry().top());
  EXPECT_LE(window->Label3->geometry().right(), window->width());
  EXPECT_LT(window->lbl1->geometry().right(), window->edt1->geometry().left());
  EXPECT_LE(window->lbl1->geometry().bottom(), window->pnl1->contentsRect().bottom());
}

TEST_F(WindowTest, ButtonOneLiesOverThePanelBelowIt) {
  // Created after pnl1, it is drawn on top of the panel's top strip.
  EXPECT_EQ(window->childAt(30, 300), window->Button1);
  // At x 10 the point lies left of Button1, which starts at x 22, so the panel itself is found. At
  // x 30 both overlap, and the later-created button wins.
  EXPECT_EQ(window->childAt(10, 300), window->pnl1);
}

TEST_F(WindowTest, InstructionTextIsNineLinesSeparatedByCrLf) {
  const QString expected = QStringLiteral(
      "‘选择数据库’报错时，关掉程序，使用管理员权限运行即可。\r\n\r\n使用说明：\r\n"
      "1.点击‘选择数据库’,填写数据源信息,测试成功后确定。\r\n"
      "2.点击‘连接数据库’,列表中显示数据源中的数据库信息。\r\n"
      "3.选择需要清理日志的数据库，点击‘清理数据库日志’。\r\n"
      "4.以上步骤操作完即可。\r\n\r\n");
  EXPECT_EQ(window->lbl5->text(), expected);
  // Eight separators give nine pieces, the last one empty after the trailing CRLF, so blank lines
  // count as lines.
  EXPECT_EQ(window->lbl5->text().split(QStringLiteral("\r\n")).size(), 9);
  // Without word wrap, only the CRLFs break lines, which the nine-line height checked above
  // depends on.
  EXPECT_FALSE(window->lbl5->wordWrap());
}

TEST_F(WindowTest, WindowIsFixedAtItsDesignPlaceAndLooks) {
  EXPECT_EQ(window->objectName(), QStringLiteral("MSSQL"));
  EXPECT_STREQ(window->metaObject()->className(), "TMSSQL");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("QuorvelV9.12"));
  EXPECT_EQ(window->size(), QSize(643, 430));
  // Equal minimum and maximum sizes keep the user from resizing the window.
  EXPECT_EQ(window->minimumSize(), QSize(643, 430));
  EXPECT_EQ(window->maximumSize(), QSize(643, 430));
  EXPECT_EQ(window->pos(), QPoint(536, 219));
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window->autoFillBackground());
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0xB9, 0xD1, 0xEA));
  // This is the requested family; the resolved face is checked for each control above.
  EXPECT_EQ(window->font().family(), QStringLiteral("楷体"));
}

TEST_F(WindowTest, PanelsHaveARaisedOnePixelBevelAndShowTheWindowBehind) {
  for (QFrame* panel : {window->pnl1, window->Panel1}) {
    SCOPED_TRACE(panel->objectName().toStdString());
    EXPECT_EQ(panel->frameShape(), QFrame::Panel);
    EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
    EXPECT_EQ(panel->lineWidth(), 1);
    EXPECT_FALSE(panel->autoFillBackground());
    EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
  }
  // The vendor panel holds nothing that takes the focus.
  const QList<QWidget*> vendorChildren = window->Panel1->findChildren<QWidget*>();
  // Guards against the loop below passing on an empty list.
  EXPECT_FALSE(vendorChildren.isEmpty());
  for (QWidget* child : vendorChildren) {
    EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->objectName().toStdString();
  }
}

TEST_F(WindowTest, StartsWithItsInitialState) {
  EXPECT_TRUE(window->rb1->isChecked());
  EXPECT_FALSE(window->rb2->isChecked());
  EXPECT_FALSE(window->rb3->isChecked());
  EXPECT_EQ(window->chklst1->count(), 0);
  EXPECT_EQ(window->chklst1->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(QApplication::focusWidget(), window->btn1);
  EXPECT_FALSE(window->qry1.isOpen());
  // The query holds exactly one statement, the database-list query, and has no connection string
  // until one is given.
  EXPECT_EQ(window->qry1.sql(), std::vector<std::u16string>{connection::DatabaseListQuery});
  EXPECT_TRUE(window->qry1.connectionString().empty());
  EXPECT_EQ(window->qry1.commandTimeout(), 30);
  // Above 1,048,576, so well past QLineEdit's default of 32767.
  EXPECT_GT(window->edt1->maxLength(), 1 << 20);  // the field has no length limit of its own
}

TEST_F(WindowTest, ScreenshotForAPersonToLookAt) {
  window->chklst1->addItem(QStringLiteral("master"));
  window->chklst1->item(0)->setCheckState(Qt::Checked);
  window->chklst1->addItem(QStringLiteral("销售库"));
  window->chklst1->item(1)->setCheckState(Qt::Unchecked);
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath also succeeds when the folder already exists, so reruns overwrite the same file.
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/main_window.png")));
}

}  // namespace
