#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace maintenance {

// One item of the database check list: its text and whether it is checked.
struct CheckListItem {
  std::u16string text;
  bool checked = false;
};

// The checked names in list order, each as a Unicode T-SQL literal (N'…' with every quote doubled), joined by
// single commas: the values of an IN predicate over the server's database catalog. Empty when nothing is checked.
std::u16string SelectedDatabaseList(const std::vector<CheckListItem>& items);

// SelectedDatabaseList(items), and items emptied with their memory given back before the batch is composed around
// the list: a check list of 32,767 names is megabytes.
std::u16string takeSelectedDatabaseList(std::vector<CheckListItem>& items);

// A T-SQL Unicode string literal holding text exactly.
std::u16string unicodeLiteral(std::u16string_view text);

// A batch's text with the selected-database list between its two parts, written once into room for all three:
// the list of tens of thousands of names runs to megabytes.
std::u16string aroundList(std::u16string_view head, std::u16string_view list, std::u16string_view tail);

}  // namespace maintenance
