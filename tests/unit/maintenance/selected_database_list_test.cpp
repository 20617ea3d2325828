#include "maintenance/selected_database_list.h"

#include "named_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using maintenance::CheckListItem;
using maintenance::SelectedDatabaseList;

namespace {

struct SelectionCase : testsupport::NamedCase {
  std::vector<CheckListItem> items;
  std::u16string expected;
};

class SelectedDatabaseListTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectedDatabaseListTest, ComposesTheInList) {
  EXPECT_EQ(SelectedDatabaseList(GetParam().items), GetParam().expected);
}

const SelectionCase Selections[] = {
    {"empty_list", {}, u""},
    {"nothing_checked", {{u"master", false}, {u"sales", false}}, u""},
    {"one_checked", {{u"master", false}, {u"sales", true}}, u"N'sales'"},
    {"all_checked_in_list_order", {{u"zeta", true}, {u"alpha", true}, {u"Mid", true}}, u"N'zeta',N'alpha',N'Mid'"},
    {"quote_doubled", {{u"master", false}, {u"sales", true}, {u"O'Neil", true}}, u"N'sales',N'O''Neil'"},
    {"only_quotes", {{u"''", true}}, u"N''''''"},
    {"commas_blanks_brackets_unchanged", {{u"a,b", true}, {u" x y ", true}, {u"[w]]", true}},
     u"N'a,b',N' x y ',N'[w]]'"},
    {"non_ascii", {{u"销售库", true}, {u"Café", true}}, u"N'销售库',N'Café'"},
    {"duplicates_kept", {{u"sales", true}, {u"sales", true}}, u"N'sales',N'sales'"},
    {"case_kept", {{u"Sales", true}, {u"SALES", true}}, u"N'Sales',N'SALES'"},
    {"empty_name", {{u"", true}, {u"b", true}}, u"N'',N'b'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SelectedDatabaseListTest, testing::ValuesIn(Selections), testsupport::caseName);

TEST(SelectedDatabaseList, SameTextWhenCalledTwiceAndItemsUnchanged) {
  const std::vector<CheckListItem> items{{u"a", true}, {u"b", false}, {u"c'", true}};
  const std::vector<CheckListItem> copy = items;
  const std::u16string once = SelectedDatabaseList(items);
  EXPECT_EQ(SelectedDatabaseList(items), once);
  ASSERT_EQ(items.size(), copy.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].text, copy[i].text);
    EXPECT_EQ(items[i].checked, copy[i].checked);
  }
}

}  // namespace
