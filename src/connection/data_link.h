#pragma once

#include <QString>

namespace connection {

// The connection string that makes the data-access layer take the provider and every connection property from the
// data link file at dataLinkFile.
inline QString DataLinkConnectionString(const QString& dataLinkFile) { return QStringLiteral("FILE NAME=") + dataLinkFile; }

}  // namespace connection
