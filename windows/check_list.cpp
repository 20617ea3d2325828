#include "windows/check_list.h"

#include "windows/text.h"

#include <commctrl.h>

namespace win32 {

void setUpCheckList(HWND list) {
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  ListView_InsertColumn(list, 0, &column);
  fitColumn(list);
}

void CheckListNames::clear() { ListView_DeleteAllItems(list_); }

void CheckListNames::append(const std::u16string& name) {
  std::wstring text = wide(name);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = ListView_GetItemCount(list_);
  item.pszText = text.data();
  ListView_InsertItem(list_, &item);
}

namespace {

std::u16string itemText(HWND list, int index) {
  // The list view gives no length: a buffer that the text leaves room in holds all of it.
  std::wstring text(256, L'\0');
  for (;;) {
    LVITEMW item{};
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    const auto length =
        static_cast<size_t>(SendMessageW(list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item)));
    if (length + 1 < text.size()) return utf16(std::wstring_view(text.data(), length));
    text.assign(text.size() * 2, L'\0');
  }
}

}  // namespace

std::vector<maintenance::CheckListItem> checkListItems(HWND list) {
  std::vector<maintenance::CheckListItem> items;
  const int count = ListView_GetItemCount(list);
  items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) items.push_back({itemText(list, i), ListView_GetCheckState(list, i) != 0});
  return items;
}

void fitColumn(HWND list) {
  RECT client;
  GetClientRect(list, &client);
  ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE);
  if (ListView_GetColumnWidth(list, 0) < client.right) ListView_SetColumnWidth(list, 0, client.right);
}

}  // namespace win32
