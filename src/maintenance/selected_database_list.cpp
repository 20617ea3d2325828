#include "maintenance/selected_database_list.h"

#include <QStringList>

namespace maintenance {

QString unicodeLiteral(const QString& text) {
  QString doubled = text;
  doubled.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1String("N'") + doubled + QLatin1Char('\'');
}

QString aroundList(QStringView head, QStringView list, QStringView tail) {
  QString text;
  text.reserve(head.size() + list.size() + tail.size());
  text.append(head).append(list).append(tail);
  return text;
}

// Tens of thousands of names make a text of megabytes: it is written once, into room measured beforehand, so that
// its cost stays in proportion to the names.
QString SelectedDatabaseList(const QList<CheckListItem>& items) {
  qsizetype size = 0;
  for (const CheckListItem& item : items)
    if (item.checked) size += item.text.size() + item.text.count(QLatin1Char('\'')) + 4;
  QString list;
  list.reserve(size);
  for (const CheckListItem& item : items) {
    if (!item.checked) continue;
    if (!list.isEmpty()) list += QLatin1Char(',');
    list += QLatin1String("N'");
    const QStringView text = item.text;
    for (qsizetype from = 0;;) {
      const qsizetype quote = text.indexOf(QLatin1Char('\''), from);
      if (quote < 0) {
        list += text.mid(from);
        break;
      }
      list += text.mid(from, quote + 1 - from);
      list += QLatin1Char('\'');
      from = quote + 1;
    }
    list += QLatin1Char('\'');
  }
  return list;
}

}  // namespace maintenance
