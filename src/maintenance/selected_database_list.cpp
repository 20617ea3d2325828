#include "maintenance/selected_database_list.h"

#include "text/strings.h"

#include <algorithm>

namespace maintenance {

std::u16string unicodeLiteral(std::u16string_view text) { return u"N'" + text::replaceAll(text, u"'", u"''") + u'\''; }

std::u16string aroundList(std::u16string_view head, std::u16string_view list, std::u16string_view tail) {
  std::u16string text;
  text.reserve(head.size() + list.size() + tail.size());
  text.append(head).append(list).append(tail);
  return text;
}

// Tens of thousands of names make a text of megabytes: it is written once, into room measured beforehand, so that
// its cost stays in proportion to the names.
std::u16string SelectedDatabaseList(const std::vector<CheckListItem>& items) {
  size_t size = 0;
  for (const CheckListItem& item : items)
    if (item.checked) size += item.text.size() + size_t(std::count(item.text.begin(), item.text.end(), u'\'')) + 4;
  std::u16string list;
  list.reserve(size);
  for (const CheckListItem& item : items) {
    if (!item.checked) continue;
    if (!list.empty()) list += u',';
    list += u"N'";
    const std::u16string_view text = item.text;
    for (size_t from = 0;;) {
      const size_t quote = text.find(u'\'', from);
      if (quote == text.npos) {
        list += text.substr(from);
        break;
      }
      list += text.substr(from, quote + 1 - from);
      list += u'\'';
      from = quote + 1;
    }
    list += u'\'';
  }
  return list;
}

std::u16string takeSelectedDatabaseList(std::vector<CheckListItem>& items) {
  std::u16string list = SelectedDatabaseList(items);
  std::vector<CheckListItem>().swap(items);
  return list;
}

}  // namespace maintenance
