#include "datalink-editor/database_combo_box.h"

namespace datalinkeditor {

DatabaseComboBox::DatabaseComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // A name typed is the user's text, not an item to add to the server's list.
  setInsertPolicy(QComboBox::NoInsert);
}

void DatabaseComboBox::showPopup() {
  if (fill_ && !fill_()) return;
  QComboBox::showPopup();
}

}  // namespace datalinkeditor
