#include "maintenance/selected_database_list.h"

#include "named_case.h"

#include <gtest/gtest.h>

using maintenance::CheckListItem;
using maintenance::SelectedDatabaseList;

namespace {

struct Case : testsupport::NamedCase {
  QList<CheckListItem> items;
  QString expected;
};

class SelectedDatabaseListTest : public testing::TestWithParam<Case> {};

TEST_P(SelectedDatabaseListTest, ComposesTheInList) {
  EXPECT_EQ(SelectedDatabaseList(GetParam().items), GetParam().expected);
}

const Case Cases[] = {
    {"empty_list", {}, ""},
    {"nothing_checked", {{"master", false}, {"sales", false}}, ""},
    {"one_checked", {{"master", false}, {"sales", true}}, "N'sales'"},
    {"all_checked_in_list_order", {{"zeta", true}, {"alpha", true}, {"Mid", true}}, "N'zeta',N'alpha',N'Mid'"},
    {"quote_doubled", {{"master", false}, {"sales", true}, {"O'Neil", true}}, "N'sales',N'O''Neil'"},
    {"only_quotes", {{"''", true}}, "N''''''"},
    {"commas_blanks_brackets_unchanged", {{"a,b", true}, {" x y ", true}, {"[w]]", true}}, "N'a,b',N' x y ',N'[w]]'"},
    {"non_ascii", {{QString::fromUtf8("销售库"), true}, {QString::fromUtf8("Café"), true}},
     QString::fromUtf8("N'销售库',N'Café'")},
    {"duplicates_kept", {{"sales", true}, {"sales", true}}, "N'sales',N'sales'"},
    {"case_kept", {{"Sales", true}, {"SALES", true}}, "N'Sales',N'SALES'"},
    {"empty_name", {{"", true}, {"b", true}}, "N'',N'b'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SelectedDatabaseListTest, testing::ValuesIn(Cases), testsupport::caseName);

TEST(SelectedDatabaseList, SameTextWhenCalledTwiceAndItemsUnchanged) {
  const QList<CheckListItem> items{{"a", true}, {"b", false}, {"c'", true}};
  const QList<CheckListItem> copy = items;
  const QString once = SelectedDatabaseList(items);
  EXPECT_EQ(SelectedDatabaseList(items), once);
  ASSERT_EQ(items.size(), copy.size());
  for (qsizetype i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].text, copy[i].text);
    EXPECT_EQ(items[i].checked, copy[i].checked);
  }
}

}  // namespace
