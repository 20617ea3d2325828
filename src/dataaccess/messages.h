#pragma once
// The texts this layer composes itself. Those the user can act on are in Chinese and say what to do; none ends in a
// full stop, since the error display adds one.

#include <QString>
#include <QStringList>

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
// accepted: the values the provider takes for the property, as the data link would write them.
QString unknownPropertyValue(const QString& property, const QString& value, const QStringList& accepted);
QString strictUnavailable();
QString uncheckableHostName(const QString& hostNameInCertificate);
QString unwritableServerName();
// folder: where the connection's own freetds.conf was to be written; reason: the system's words.
QString privateConfUnwritable(const QString& folder, const QString& reason);
QString privateConfFolderUnsafe(const QString& folder);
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
// The SQL Server Browser at host gave no port for the named instance.
QString browserSilent(const QString& host, const QString& instance);
// What the server showed a connection of the layer's own after FreeTDS refused it without a reason.
QString noEncryptionOffered(const QString& server);
// subject, issuer: as the certificate names them; reason: why it is not trusted, in OpenSSL's words.
QString untrustedCertificate(const QString& server, const QString& subject, const QString& issuer,
                             const QString& reason);
// host: the name connected to; names: those the certificate holds.
QString hostNameMismatch(const QString& server, const QString& host, const QStringList& names);

// A Windows login (Integrated Security) that Kerberos could not make. realm: the one the data link's server name
// implies, empty when it implies none; client: the ticket's principal; service: the principal asked for.
QString noKerberosTicket(const QString& server, const QString& realm);
QString kerberosTicketExpired(const QString& server, const QString& client);
QString unknownServicePrincipal(const QString& server, const QString& service);
QString kerberosFailed(const QString& server, const QString& detail);
// A Windows login the server refused; serverText: its words, which name the login.
QString windowsLoginRefused(const QString& server, const QString& client, const QString& serverText);
QString windowsLoginUntrusted(const QString& server, const QString& client, const QString& service,
                              const QString& serverText);

}  // namespace dataaccess::messages
