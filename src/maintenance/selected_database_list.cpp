#include "maintenance/selected_database_list.h"

#include <QStringList>

namespace maintenance {

QString UnicodeLiteral(const QString& text) {
  QString doubled = text;
  doubled.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1String("N'") + doubled + QLatin1Char('\'');
}

QString SelectedDatabaseList(const QList<CheckListItem>& items) {
  QStringList literals;
  for (const CheckListItem& item : items)
    if (item.checked) literals << UnicodeLiteral(item.text);
  return literals.join(QLatin1Char(','));
}

}  // namespace maintenance
