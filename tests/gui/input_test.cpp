/*
 * Drives the main window by keyboard and mouse and checks where focus goes and what each input
 * changes. WindowTest gives each test a shown, active window. tabCycle records focus names while
 * pressing Tab, and objectNames turns a space-separated expectation into the same list form.
 * CheckListTest adds two rows to chklst1 and finds the pixel of a row's check box or text, so
 * clicks land where the list's style draws them.
 */
#include "MSSQLlogmove/check_list.h"
#include "MSSQLlogmove/click_line_edit.h"
#include "named_case.h"
#include "window_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

// Starts from whatever has focus and stops once focus returns to it. A closed cycle of seven
// controls gives eight names, with the first repeated at the end. After 20 presses without closing
// it returns 21 names, which no expectation matches.
QStringList tabCycle(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QStringList visited{QApplication::focusWidget()->objectName()};
  for (int i = 0; i < 20; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    visited << QApplication::focusWidget()->objectName();
    if (visited.back() == visited.front()) break;
  }
  return visited;
}

// Splits on single spaces only, so an object name containing a space cannot be written in an
// expectation.
QStringList objectNames(const char* names) { return QString::fromUtf8(names).split(QLatin1Char(' ')); }

// Named by the radio button that is checked.
struct TabCase : testsupport::NamedCase {
  // Expected focus names, space-separated and ending with the starting control again.
  const char* cycle;
};

class TabOrderTest : public WindowTest, public testing::WithParamInterface<TabCase> {};

// The checked radio button is the group's one stop, at the place of its own tab order in the panel.
TEST_P(TabOrderTest, VisitsControlsInDesignOrderWithTheCheckedRadioButton) {
  // Checking the named radio button before tabbing is what moves the group's single stop to that
  // button.
  window->findChild<QRadioButton*>(QString::fromUtf8(GetParam().name))->setChecked(true);
  EXPECT_EQ(tabCycle(), objectNames(GetParam().cycle));
}

INSTANTIATE_TEST_SUITE_P(
    CheckedRadio, TabOrderTest,
    testing::Values(TabCase{"rb1", "btn1 连接数据库 chklst1 删除数据库日志 rb1 edt1 Button1 btn1"},
                    TabCase{"rb2", "btn1 连接数据库 chklst1 删除数据库日志 rb2 edt1 Button1 btn1"},
                    TabCase{"rb3", "btn1 连接数据库 chklst1 删除数据库日志 edt1 rb3 Button1 btn1"}),
    testsupport::caseName);

// Starts from btn1 too and ends on it, so both directions are compared as one closed cycle.
TEST_F(WindowTest, ShiftTabVisitsTheSameCycleBackwards) {
  EXPECT_EQ(tabCycle(Qt::ShiftModifier), objectNames("btn1 Button1 edt1 rb1 删除数据库日志 chklst1 连接数据库 btn1"));
}

TEST_F(WindowTest, EnterAndSpaceClickTheFocusedButton) {
  QSignalSpy clicks(window->btn1, &QPushButton::clicked);
  // Relies on btn1 holding the focus at start. Return, keypad Enter and Space each count as one
  // click, hence three.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 3);
  // Clicking btn1 must add nothing to the recording services' error list.
  EXPECT_TRUE(fakes.errors.isEmpty());
}

TEST_F(WindowTest, EveryClickIntoTheFolderFieldIsReported) {
  QSignalSpy clicks(window->edt1, &ui::ClickLineEdit::clicked);
  // The first click gives the field focus. The second shows a click is reported even when the
  // field already has focus, and the right-button click is not counted, so two in all.
  QTest::mouseClick(window->edt1, Qt::LeftButton);
  ASSERT_TRUE(window->edt1->hasFocus());
  QTest::mouseClick(window->edt1, Qt::LeftButton);
  QTest::mouseClick(window->edt1, Qt::RightButton);
  EXPECT_EQ(clicks.count(), 2);
}

TEST_F(WindowTest, RadioGroupAlwaysHoldsExactlyOneChecked) {
  QTest::mouseClick(window->rb1, Qt::LeftButton);  // already checked: stays so
  EXPECT_TRUE(window->rb1->isChecked());
  // Clicking rb3 must uncheck rb1 and rb2 through the group's exclusivity.
  QTest::mouseClick(window->rb3, Qt::LeftButton);
  EXPECT_TRUE(window->rb3->isChecked());
  EXPECT_FALSE(window->rb1->isChecked());
  EXPECT_FALSE(window->rb2->isChecked());
  // A second click on the checked rb3 must not clear it, so the group never reaches zero checked.
  QTest::mouseClick(window->rb3, Qt::LeftButton);
  EXPECT_TRUE(window->rb3->isChecked());
}

class CheckListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // One ASCII and one non-ASCII name exercise the text conversion both ways; both rows start
    // unchecked, as the next test confirms.
    ui::CheckListNames names(*window->chklst1);
    names.append(u"alpha");
    names.append(u"销售库");
  }

  QListWidgetItem* item(int row) { return window->chklst1->item(row); }

  // Builds a style option like the one the list's delegate draws with, then asks the style where
  // it puts the check indicator. The centre of that rect is where a click toggles the mark. If the
  // option differs from the delegate's, the point can miss the box.
  QPoint checkBoxOf(int row) {
    QStyleOptionViewItem option;
    option.initFrom(window->chklst1);
    option.rect = window->chklst1->visualItemRect(item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item(row)->text();
    return window->chklst1->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, window->chklst1)
        .center();
  }

  QPoint textOf(int row) {
    const QRect rect = window->chklst1->visualItemRect(item(row));
    // 60 pixels from the row's left edge is taken as past the check box and on the text, so a
    // click there selects without toggling.
    return {rect.left() + 60, rect.center().y()};
  }
};

TEST_F(CheckListTest, ItemsAreAddedUncheckedAndTwoState) {
  ASSERT_EQ(window->chklst1->count(), 2);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(item(row)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(item(row)->flags() & Qt::ItemIsUserCheckable);
    // Neither user nor automatic tristate, so a click cycles only between checked and unchecked.
    EXPECT_FALSE(item(row)->flags() & (Qt::ItemIsUserTristate | Qt::ItemIsAutoTristate));
  }
  EXPECT_EQ(ui::checkListItems(*window->chklst1).size(), 2);
}

TEST_F(CheckListTest, PressOnTheBoxTogglesButOnTheTextOnlySelects) {
  QWidget* viewport = window->chklst1->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, textOf(1));
  EXPECT_EQ(window->chklst1->currentRow(), 1);
  EXPECT_EQ(item(1)->checkState(), Qt::Unchecked);

  QTest::mouseClick(viewport, Qt::LeftButton, {}, checkBoxOf(0));
  EXPECT_EQ(item(0)->checkState(), Qt::Checked);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, checkBoxOf(0));
  EXPECT_EQ(item(0)->checkState(), Qt::Unchecked);
  // A double-click on the text must not toggle the mark either.
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, textOf(1));
  EXPECT_EQ(item(1)->checkState(), Qt::Unchecked);
}

TEST_F(CheckListTest, SpaceTogglesTheSelectedItem) {
  QTest::mouseClick(window->chklst1->viewport(), Qt::LeftButton, {}, textOf(1));
  // Space acts on the current row only, which the click on row 1's text set.
  QTest::keyClick(window->chklst1, Qt::Key_Space);
  EXPECT_EQ(item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(item(0)->checkState(), Qt::Unchecked);
  QTest::keyClick(window->chklst1, Qt::Key_Space);
  EXPECT_EQ(item(1)->checkState(), Qt::Unchecked);
}

TEST_F(CheckListTest, ReadsBackTextsAndMarksInListOrder) {
  // Marking row 1 directly shows that checkListItems reads each row's state in row order.
  item(1)->setCheckState(Qt::Checked);
  const auto items = ui::checkListItems(*window->chklst1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, u"alpha");
  EXPECT_FALSE(items[0].checked);
  EXPECT_EQ(items[1].text, u"销售库");
  EXPECT_TRUE(items[1].checked);
  // A temporary CheckListNames over the same list is enough to clear it.
  ui::CheckListNames(*window->chklst1).clear();
  EXPECT_EQ(window->chklst1->count(), 0);
}

}  // namespace
