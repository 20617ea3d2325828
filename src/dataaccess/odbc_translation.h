#pragma once
// Turning the properties of an OLE DB data link into an ODBC connection string for unixODBC.

#include "dataaccess/init_string.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dataaccess {

struct ServerAddress {
  std::u16string host;      // "." and "(local)" become "localhost"; an IPv6 address without brackets
  std::u16string instance;  // empty for the default instance
  // As given; else 1433 for the default instance, and empty for a named one, whose port its host's SQL Server
  // Browser gives.
  std::u16string port;
  bool operator==(const ServerAddress&) const = default;
};

// What a FreeTDS login is told about encryption, which every one asks for (Encryption=require): the server must
// offer encryption or the connection ends before the login is sent.
struct FreeTdsEncryption {
  ServerAddress address;
  // Against the system's trust store and the host name. FreeTDS takes that only from a freetds.conf section, so
  // the connection string then names no server: connecting writes a section of its own from the address and adds
  // "Servername=" for it.
  bool checkCertificate = false;
  bool operator==(const FreeTdsEncryption&) const = default;
};

struct OdbcConnectTarget {
  std::u16string connectionString;  // ends with ";"; holds the password, so it never goes into a message or a log
  int loginTimeoutSeconds = 15;
  std::u16string server;  // as the data link names it, for messages; empty when it names none
  std::optional<FreeTdsEncryption> encryption = {};  // FreeTDS only: every login through it asks for encryption
  // A named instance without a port, whose port the driver asks the SQL Server Browser of its host for.
  std::optional<ServerAddress> browsedInstance = {};
  // A Windows login (Integrated Security), which the driver makes with the caller's Kerberos ticket: the server's
  // address, for the layer's own look at Kerberos when the driver does not say why the login failed.
  std::optional<ServerAddress> windowsLogin = {};
  bool operator==(const OdbcConnectTarget&) const = default;
};

struct TranslationFailure {
  enum class Kind {
    UnsupportedProvider,  // detail: the provider's name
    NoSqlServerDriver,    // no ODBC driver for SQL Server registered
    // detail: the property whose value cannot be given to the driver manager and the driver alike; value: the
    // character that stands in the way, empty for a password
    Unrepresentable,
    UnknownValue,         // detail: the property; value: as written; accepted: the values its provider takes
    StrictUnavailable,    // "Use Encryption for Data" is Strict, which needs TDS 8.0
    UncheckableHostName,  // detail: the "Host Name In Certificate", another name than the server's host
    UnwritableServerName,  // the data source holds what a freetds.conf section cannot carry as it stands
    NotOverTcp,  // detail: the data source, which names a named pipe ("np:"), shared memory ("lpc:") or LocalDB
  };
  Kind kind;
  std::u16string detail;
  std::u16string value = {};
  std::vector<std::u16string> accepted = {};
  bool operator==(const TranslationFailure&) const = default;
};

// The Data Source as SQL Server's providers read it: "host", "host,port", "host\instance", "host\instance,port", each
// optionally after "tcp:"; the host a name, an IPv4 address or an IPv6 one, bare or in brackets. The other
// protocols' forms are refused: this platform reaches SQL Server over TCP only.
std::variant<ServerAddress, TranslationFailure> parseDataSource(std::u16string_view dataSource);

// The SQL Server providers of OLE DB: SQLOLEDB, SQLNCLI…, MSOLEDBSQL…, with or without a ".1" version suffix.
bool isSqlServerProvider(std::u16string_view provider);

// A login that names a user but holds no password, which connecting has to ask for.
bool needsPasswordPrompt(const InitProperties& properties);

// The driver that serves the SQL Server providers: Microsoft's ODBC Driver 18 or 17 for SQL Server when
// registered, else FreeTDS; empty when none is.
std::u16string chooseSqlServerDriver(const std::vector<std::u16string>& registeredDrivers);

std::variant<OdbcConnectTarget, TranslationFailure> translateDataLink(
    const InitProperties& properties, const std::vector<std::u16string>& registeredDrivers);

}  // namespace dataaccess
