#pragma once

#include <QList>
#include <QString>

namespace maintenance {

// One item of the database check list: its text and whether it is checked.
struct CheckListItem {
  QString text;
  bool checked = false;
};

// The checked names in list order, each as a Unicode T-SQL literal (N'…' with every quote doubled), joined by
// single commas: the values of an IN predicate over the server's database catalog. Empty when nothing is checked.
QString SelectedDatabaseList(const QList<CheckListItem>& items);

// A T-SQL Unicode string literal holding text exactly.
QString unicodeLiteral(const QString& text);

// A batch's text with the selected-database list between its two parts, written once into room for all three:
// the list of tens of thousands of names runs to megabytes.
QString aroundList(QStringView head, QStringView list, QStringView tail);

}  // namespace maintenance
