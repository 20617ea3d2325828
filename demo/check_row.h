#pragma once
// Checking a database in the window's list as a person does; the tour and the end-to-end tests both drive the
// list this way.

#include <QString>

class QListWidget;

namespace tour {

// Selects the row by a click on its text and checks it with the space bar. False when the list has no row of
// exactly this name, or the row did not become checked.
bool checkRow(QListWidget* list, const QString& name);

}  // namespace tour
