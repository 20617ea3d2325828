#pragma once
// Turning the properties of an OLE DB data link into an ODBC connection string for unixODBC.

#include "dataaccess/init_string.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace dataaccess {

struct OdbcConnectTarget {
  QString connectionString;  // ends with ";"; holds the password, so it never goes into a message or a log
  int loginTimeoutSeconds = 15;
  QString server;  // as the data link names it, for messages; empty when it names none
  bool operator==(const OdbcConnectTarget&) const = default;
};

struct TranslationFailure {
  enum class Kind {
    UnsupportedProvider,  // detail: the provider's name
    NoSqlServerDriver,    // no ODBC driver for SQL Server registered
    Unrepresentable,      // detail: the property whose value the driver cannot be given
  };
  Kind kind;
  QString detail;
  bool operator==(const TranslationFailure&) const = default;
};

// The SQL Server providers of OLE DB: SQLOLEDB, SQLNCLI…, MSOLEDBSQL…, with or without a ".1" version suffix.
bool isSqlServerProvider(const QString& provider);

// A login that names a user but holds no password, which connecting has to ask for.
bool needsPasswordPrompt(const InitProperties& properties);

struct ServerAddress {
  QString host;      // "." and "(local)" become "localhost"
  QString instance;  // empty for the default instance
  QString port;      // empty when not given
  bool operator==(const ServerAddress&) const = default;
};
// "host", "host,port", "host\instance", "host\instance,port", each optionally with a "tcp:" prefix.
ServerAddress parseDataSource(const QString& dataSource);

// The driver that serves the SQL Server providers: Microsoft's ODBC Driver 18 or 17 for SQL Server when
// registered, else FreeTDS; empty when none is.
QString chooseSqlServerDriver(const QStringList& registeredDrivers);

std::variant<OdbcConnectTarget, TranslationFailure> translateDataLink(const InitProperties& properties,
                                                                      const QStringList& registeredDrivers);

}  // namespace dataaccess
