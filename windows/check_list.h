#pragma once
// The check list of database names: a list view in report form with one column, no header and a check box before
// each item. One item at a time can be selected; a click on an item's box, or Space on the selected item, toggles
// its mark, and a click on its text only selects it.

#include "connection/database_list.h"
#include "maintenance/selected_database_list.h"

#include <windows.h>

#include <vector>

namespace win32 {

// Makes a list view, created empty, the check list.
void setUpCheckList(HWND list);

// Fills the check list: each name is added at the end with an empty check box.
class CheckListNames : public connection::DatabaseNames {
 public:
  explicit CheckListNames(HWND list) : list_(list) {}
  void clear() override;
  void append(const std::u16string& name) override;

 private:
  HWND list_;
};

// The items in list order, each its text and whether it is checked.
std::vector<maintenance::CheckListItem> checkListItems(HWND list);

// The one column as wide as the longest name, and at least as wide as the list.
void fitColumn(HWND list);

}  // namespace win32
