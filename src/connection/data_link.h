#pragma once

#include <QString>

namespace connection {

// The machine's one data link file, and the connection string that makes the data-access layer read it.
#ifdef _WIN32
inline const QString DataLinkFile = QStringLiteral("C:\\Program Files\\Internet Explorer\\MSSQL.udl");
#else
inline const QString DataLinkFile = QStringLiteral(QUORVEL_DATA_LINK_FILE);
#endif
inline const QString DataLinkConnectionString = QStringLiteral("FILE NAME=") + DataLinkFile;

}  // namespace connection
