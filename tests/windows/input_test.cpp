#include "window_fixture.h"

#include "windows/check_list.h"

#include <commctrl.h>

namespace {

bool checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

class KeyboardTest : public WindowTest {
 protected:
  // The names the focus visits from where it is, until it comes back there.
  std::u16string tabCycle(bool shift = false) {
    const std::u16string start = focusName();
    std::u16string visited = start;
    for (int i = 0; i < 20; ++i) {
      press(VK_TAB, shift);
      visited += u" " + focusName();
      if (focusName() == start) break;
    }
    return visited;
  }
};

struct TabCase {
  const char16_t* checkedRadio;
  const char16_t* cycle;
};

void PrintTo(const TabCase& c, std::ostream* out) { *out << shown(c.checkedRadio) << " checked"; }

class TabOrderTest : public KeyboardTest, public testing::WithParamInterface<TabCase> {};

// The checked radio button is the group's one stop, at its place in the panel's tab order.
TEST_P(TabOrderTest, VisitsControlsInDesignOrderWithTheCheckedRadioButton) {
  click(control(GetParam().checkedRadio));
  SetFocus(window->btn1);
  EXPECT_EQ(tabCycle(), GetParam().cycle);
}

INSTANTIATE_TEST_SUITE_P(
    CheckedRadio, TabOrderTest,
    testing::Values(TabCase{u"rb1", u"btn1 连接数据库 chklst1 删除数据库日志 rb1 edt1 Button1 btn1"},
                    TabCase{u"rb2", u"btn1 连接数据库 chklst1 删除数据库日志 rb2 edt1 Button1 btn1"},
                    TabCase{u"rb3", u"btn1 连接数据库 chklst1 删除数据库日志 edt1 rb3 Button1 btn1"}));

TEST_F(KeyboardTest, ShiftTabVisitsTheSameCycleBackwards) {
  EXPECT_EQ(tabCycle(true), u"btn1 Button1 edt1 rb1 删除数据库日志 chklst1 连接数据库 btn1");
}

TEST_F(WindowTest, EnterAndSpaceClickTheFocusedButton) {
  ASSERT_EQ(focusName(), u"btn1");
  press(VK_RETURN);
  EXPECT_EQ(actions.dataLinkChoices, 1) << "Enter";
  press(VK_SPACE);
  EXPECT_EQ(actions.dataLinkChoices, 2) << "Space";
  press(VK_TAB);
  press(VK_RETURN);
  EXPECT_EQ(actions.listings, 1) << "Enter on 连接数据库";
  EXPECT_TRUE(fakes.errors.empty());
}

TEST_F(WindowTest, EscapeAndEnterElsewhereClickNothing) {
  click(window->chklst1);
  press(VK_RETURN);
  press(VK_ESCAPE);
  EXPECT_EQ(actions.dataLinkChoices + actions.listings, 0);
  EXPECT_TRUE(fakes.messages.empty());
  EXPECT_TRUE(IsWindowVisible(window->handle()));
}

TEST_F(WindowTest, RadioGroupAlwaysHoldsExactlyOneChecked) {
  click(window->rb1);  // already checked: stays so
  EXPECT_TRUE(checked(window->rb1));
  click(window->rb3);
  EXPECT_TRUE(checked(window->rb3));
  EXPECT_FALSE(checked(window->rb1));
  EXPECT_FALSE(checked(window->rb2));
  click(window->rb3);
  EXPECT_TRUE(checked(window->rb3));
  click(window->rb2);
  EXPECT_TRUE(checked(window->rb2));
  EXPECT_FALSE(checked(window->rb3));
}

TEST_F(WindowTest, EveryClickIntoTheFolderFieldOpensTheBrowser) {
  click(window->edt1);
  ASSERT_EQ(GetFocus(), window->edt1);
  click(window->edt1);
  EXPECT_EQ(fakes.browserCaptions, (std::vector<std::u16string>{u"文件夹", u"文件夹"}));
  // Tabbing into the field opens nothing.
  SetFocus(window->rb1);
  press(VK_TAB);
  EXPECT_EQ(fakes.browserCaptions.size(), 2u);
}

class CheckListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    win32::CheckListNames names(window->chklst1);
    names.append(u"alpha");
    names.append(u"销售库");
    settle(window->handle());
  }

  POINT checkBoxOf(int row) {
    RECT icon;
    ListView_GetItemRect(window->chklst1, row, &icon, LVIR_BOUNDS);
    RECT label;
    ListView_GetItemRect(window->chklst1, row, &label, LVIR_LABEL);
    // The state image, the check box, lies between the item's left edge and its text.
    return {(icon.left + label.left) / 2, (icon.top + icon.bottom) / 2};
  }
  POINT textOf(int row) {
    RECT label;
    ListView_GetItemRect(window->chklst1, row, &label, LVIR_LABEL);
    return {label.left + 20, (label.top + label.bottom) / 2};
  }
  bool isChecked(int row) { return ListView_GetCheckState(window->chklst1, row) != 0; }
  bool isSelected(int row) { return ListView_GetItemState(window->chklst1, row, LVIS_SELECTED) != 0; }
};

TEST_F(CheckListTest, ItemsAreAddedUncheckedInOrder) {
  const std::vector<maintenance::CheckListItem> items = win32::checkListItems(window->chklst1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, u"alpha");
  EXPECT_EQ(items[1].text, u"销售库");
  EXPECT_FALSE(items[0].checked || items[1].checked);
}

TEST_F(CheckListTest, PressOnTheBoxTogglesButOnTheTextOnlySelects) {
  click(window->chklst1, textOf(1));
  EXPECT_TRUE(isSelected(1));
  EXPECT_FALSE(isChecked(1));
  click(window->chklst1, checkBoxOf(1));
  EXPECT_TRUE(isChecked(1));
  click(window->chklst1, textOf(0));  // not a double click on the box
  click(window->chklst1, checkBoxOf(1));
  EXPECT_FALSE(isChecked(1));
  EXPECT_FALSE(isChecked(0));
}

TEST_F(CheckListTest, SpaceTogglesTheSelectedItem) {
  click(window->chklst1, textOf(0));
  press(VK_SPACE);
  EXPECT_TRUE(isChecked(0));
  press(VK_DOWN);
  press(VK_SPACE);
  EXPECT_TRUE(isChecked(1));
  press(VK_SPACE);
  EXPECT_FALSE(isChecked(1));
  EXPECT_TRUE(isChecked(0));
}

TEST_F(CheckListTest, OneItemAtATimeIsSelected) {
  click(window->chklst1, textOf(0));
  press(VK_DOWN, true);  // Shift would widen a selection that allowed several
  click(window->chklst1, textOf(1));
  EXPECT_EQ(ListView_GetSelectedCount(window->chklst1), 1u);
  EXPECT_TRUE(isSelected(1));
}

TEST_F(CheckListTest, ALongNameCanBeScrolledTo) {
  win32::CheckListNames names(window->chklst1);
  names.append(std::u16string(200, u'x'));
  win32::fitColumn(window->chklst1);
  RECT client;
  GetClientRect(window->chklst1, &client);
  EXPECT_GT(ListView_GetColumnWidth(window->chklst1, 0), client.right);
}

}  // namespace
