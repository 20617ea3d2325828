#pragma once
// What the editor asks the server, through the data-access layer, with the connection string of the pages.

#include <QString>
#include <QStringList>

namespace datalinkeditor {

// Connects and runs a trivial statement; dataaccess::Error with the layer's (or the server's) text when it fails.
void testConnection(const QString& connectionString);

// The server's databases by name, as the tool lists them.
QStringList listDatabases(const QString& connectionString);

}  // namespace datalinkeditor
