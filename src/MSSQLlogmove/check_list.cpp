#include "MSSQLlogmove/check_list.h"

#include <QListWidget>

namespace ui {

void CheckListNames::clear() { list_.clear(); }

void CheckListNames::append(const QString& name) {
  auto* item = new QListWidgetItem(name, &list_);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}

QList<maintenance::CheckListItem> CheckListItems(const QListWidget& list) {
  QList<maintenance::CheckListItem> items;
  items.reserve(list.count());
  for (int i = 0; i < list.count(); ++i) {
    const QListWidgetItem* item = list.item(i);
    items.append({item->text(), item->checkState() == Qt::Checked});
  }
  return items;
}

}  // namespace ui
