#pragma once
// The check list of database names as the actions see it: a sink the database list fills, and its items read back.

#include "connection/database_list.h"
#include "maintenance/selected_database_list.h"

#include <string>
#include <vector>

class QListWidget;

namespace ui {

// Fills the check list: each name is added at the end with an empty two-state check box.
class CheckListNames : public connection::DatabaseNames {
 public:
  explicit CheckListNames(QListWidget& list) : list_(list) {}
  void clear() override;
  void append(const std::u16string& name) override;

 private:
  QListWidget& list_;
};

// The items in list order, each its text and whether it is checked.
std::vector<maintenance::CheckListItem> checkListItems(const QListWidget& list);

}  // namespace ui
