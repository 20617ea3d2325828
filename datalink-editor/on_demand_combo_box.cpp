#include "datalink-editor/on_demand_combo_box.h"

namespace datalinkeditor {

OnDemandComboBox::OnDemandComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // A name typed is the user's text, not an item to add to the list that was fetched.
  setInsertPolicy(QComboBox::NoInsert);
}

void OnDemandComboBox::showPopup() {
  if (fill_ && !fill_()) return;
  QComboBox::showPopup();
}

}  // namespace datalinkeditor
