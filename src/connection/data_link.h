#pragma once

#include <QString>

namespace connection {

// The machine's one data link file, and the connection string that makes the data-access layer read it.
inline const QString DataLinkFile = QStringLiteral(QUORVEL_DATA_LINK_FILE);
inline const QString DataLinkConnectionString = QStringLiteral("FILE NAME=") + DataLinkFile;

}  // namespace connection
