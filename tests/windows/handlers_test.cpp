#include "window_fixture.h"

#include "windows/check_list.h"
#include "windows/text.h"

#include "dataaccess/error.h"

#include <commctrl.h>

namespace {

class HandlerTest : public WindowTest {
 protected:
  void list() { click(window->连接数据库); }
  void check(int row) { ListView_SetCheckState(window->chklst1, row, TRUE); }
};

TEST_F(HandlerTest, ListingFillsTheCheckListUncheckedInTheServersOrder) {
  list();
  std::vector<maintenance::CheckListItem> items = win32::checkListItems(window->chklst1);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].text, u"销售数据");
  check(0);
  actions.databases = {u"tempdb", u"O'Neil"};
  list();
  items = win32::checkListItems(window->chklst1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, u"tempdb");
  EXPECT_FALSE(items[0].checked) << "a new listing starts unchecked";
  EXPECT_TRUE(fakes.messages.empty());
}

TEST_F(HandlerTest, CleanupTakesTheItemsInListOrderAndShowsItsText) {
  list();
  check(2);
  check(0);
  click(window->删除数据库日志);
  ASSERT_EQ(actions.cleanups.size(), 1u);
  const std::vector<maintenance::CheckListItem>& items = actions.cleanups[0];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].checked);
  EXPECT_FALSE(items[1].checked);
  EXPECT_TRUE(items[2].checked);
  EXPECT_EQ(items[2].text, u"销售数据");
  EXPECT_EQ(fakes.messages, std::vector<std::u16string>{u"删除日志成功！！"});
}

struct KindCase {
  const char16_t* radio;
  maintenance::TBackupKind kind;
};

class BackupKindTest : public HandlerTest, public testing::WithParamInterface<KindCase> {};

TEST_P(BackupKindTest, BackupTakesTheCheckedKindAndTheFolderAsTyped) {
  list();
  check(1);
  click(control(GetParam().radio));
  SetWindowTextW(window->edt1, L"E:\\备份\\O'Neil ");
  click(window->Button1);
  ASSERT_EQ(actions.backups.size(), 1u);
  EXPECT_EQ(actions.backups[0].kind, GetParam().kind);
  EXPECT_EQ(actions.backups[0].folder, u"E:\\备份\\O'Neil ");
  EXPECT_TRUE(actions.backups[0].items[1].checked);
  EXPECT_EQ(fakes.messages, std::vector<std::u16string>{u"备份成功！！"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, BackupKindTest,
                         testing::Values(KindCase{u"rb1", maintenance::bkFull},
                                         KindCase{u"rb2", maintenance::bkDifferential},
                                         KindCase{u"rb3", maintenance::bkLog}));

TEST_F(HandlerTest, AChosenFolderReplacesTheTextAndACancelLeavesIt) {
  EXPECT_EQ(controlText(window->edt1), u"D:\\SQLBAK");
  click(window->edt1);
  EXPECT_EQ(controlText(window->edt1), u"D:\\SQLBAK") << "cancelled";
  fakes.chosenFolder = u"C:\\";
  click(window->edt1);
  EXPECT_EQ(controlText(window->edt1), u"C:\\");
  EXPECT_EQ(fakes.browserCaptions.size(), 2u);
}

// The error box shows the core's words for the error: the data-access layer's message with its full stop back.
TEST_F(HandlerTest, AnErrorIsShownInTheErrorBoxAndTheWindowGoesOn) {
  actions.before = [] { throw dataaccess::Error(u"Missing Connection or ConnectionString"); };
  click(window->删除数据库日志);
  click(window->Button1);
  EXPECT_EQ(fakes.errors, (std::vector<std::u16string>{u"Missing Connection or ConnectionString.",
                                                       u"Missing Connection or ConnectionString."}));
  EXPECT_TRUE(fakes.messages.empty()) << "no success text after an error";

  actions.before = [] {};
  click(window->删除数据库日志);
  EXPECT_EQ(fakes.messages, std::vector<std::u16string>{u"删除日志成功！！"});
}

TEST_F(HandlerTest, AFailedListingLeavesTheListEmpty) {
  list();
  actions.before = [] { throw dataaccess::Error(u"Login failed for user 'sa'", u"28000", 18456); };
  list();
  EXPECT_EQ(ListView_GetItemCount(window->chklst1), 0);
  // A message that ends in a quote, which comes before "." in character order, gets no full stop.
  EXPECT_EQ(fakes.errors, std::vector<std::u16string>{u"Login failed for user 'sa'"});
}

TEST_F(HandlerTest, TheSilentAbortShowsNothing) {
  actions.before = [] { throw dataaccess::SilentAbort(); };
  click(window->btn1);
  click(window->连接数据库);
  EXPECT_TRUE(fakes.errors.empty());
  EXPECT_TRUE(fakes.messages.empty());
}

TEST_F(HandlerTest, OnlyTheLinkOfTheVendorPanelReactsToAClick) {
  for (HWND quiet : {window->img1, window->Label1, window->img2, window->lbl2, window->Panel1, window->lbl5})
    click(quiet);
  EXPECT_TRUE(fakes.openedAddresses.empty());
  click(window->Label2);
  click(window->Label2);
  EXPECT_EQ(fakes.openedAddresses, (std::vector<std::u16string>{QUORVEL_VENDOR_WEBSITE, QUORVEL_VENDOR_WEBSITE}));
  EXPECT_FALSE(GetWindowLongPtrW(window->Label2, GWL_STYLE) & WS_TABSTOP) << "the link takes no focus";
  EXPECT_EQ(actions.dataLinkChoices + actions.listings, 0);
}

}  // namespace
