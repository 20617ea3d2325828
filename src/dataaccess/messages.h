#pragma once
// The texts this layer composes itself. Those the user can act on are in Chinese and say what to do; none ends in a
// full stop, since the error display adds one.

#include <QString>

namespace dataaccess::messages {

QString missingConnection();
QString noDataLinkFile(const QString& path);
QString unreadableDataLinkFile(const QString& path, const QString& reason);
QString emptyDataLinkFile(const QString& path);
QString notDataLinkFile(const QString& path);
// source: the data link file's path, or empty when the properties came from the connection string itself.
QString unsupportedProvider(const QString& provider, const QString& source);
QString noSqlServerDriver();
QString unrepresentableValue(const QString& property);
QString notOpen();
QString isOpen();
QString noResultSet();
QString noSuchField(const QString& name);
QString noCurrentRow();
QString errorWithoutText();
// driverText: what the driver said of it, possibly empty.
QString connectionLost(const QString& driverText);
// A connection that was lost could not be made again; reason: why, as the user reads it.
QString reconnectFailed(const QString& reason);
// server: as the data link names it, empty when unknown; detail: the driver's own text.
QString serverUnreachable(const QString& server, const QString& detail);
QString closedDuringLogin(const QString& server, const QString& detail);
QString loginTimedOut(const QString& server, int seconds, const QString& detail);

}  // namespace dataaccess::messages
