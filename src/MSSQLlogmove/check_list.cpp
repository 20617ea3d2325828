#include "MSSQLlogmove/check_list.h"

#include "qt_edge/qt_text.h"

#include <QListWidget>

namespace ui {

void CheckListNames::clear() { list_.clear(); }

void CheckListNames::append(const std::u16string& name) {
  // The item is finished before it joins the list: changing an item that a list already holds makes the list
  // update itself each time, which slows a listing of 100,000 names from a tenth of a second to seconds.
  auto* item = new QListWidgetItem(qtedge::toQString(name));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  list_.addItem(item);
}

std::vector<maintenance::CheckListItem> checkListItems(const QListWidget& list) {
  std::vector<maintenance::CheckListItem> items;
  items.reserve(size_t(list.count()));
  for (int i = 0; i < list.count(); ++i) {
    const QListWidgetItem* item = list.item(i);
    items.push_back({qtedge::toU16String(item->text()), item->checkState() == Qt::Checked});
  }
  return items;
}

}  // namespace ui
