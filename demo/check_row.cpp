#include "check_row.h"

#include <QListWidget>
#include <QTest>

namespace tour {

bool checkRow(QListWidget* list, const QString& name) {
  const auto found = list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found.size() != 1) return false;
  list->scrollToItem(found.front());
  // Past the check box, which a click there would toggle on its own.
  const QRect rect = list->visualItemRect(found.front());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, {rect.left() + 60, rect.center().y()});
  QTest::keyClick(list, Qt::Key_Space);
  return found.front()->checkState() == Qt::Checked;
}

}  // namespace tour
