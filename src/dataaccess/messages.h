#pragma once
// The texts this layer composes itself. Those the user can act on are in Chinese and say what to do; none ends in a
// full stop, since the error display adds one.

#include <string>
#include <string_view>
#include <vector>

namespace dataaccess::messages {

std::u16string missingConnection();
std::u16string noDataLinkFile(std::u16string_view path);
std::u16string unreadableDataLinkFile(std::u16string_view path, std::u16string_view reason);
std::u16string emptyDataLinkFile(std::u16string_view path);
std::u16string notDataLinkFile(std::u16string_view path);
// source: the data link file's path, or empty when the properties came from the connection string itself.
std::u16string unsupportedProvider(std::u16string_view provider, std::u16string_view source);
std::u16string noSqlServerDriver();
// character: the one that cannot be passed on, empty when the property is the password.
std::u16string unrepresentableValue(std::u16string_view property, std::u16string_view character);
// accepted: the values the provider takes for the property, as the data link would write them.
std::u16string unknownPropertyValue(std::u16string_view property, std::u16string_view value,
                                    const std::vector<std::u16string>& accepted);
std::u16string strictUnavailable();
std::u16string uncheckableHostName(std::u16string_view hostNameInCertificate);
std::u16string unwritableServerName();
// dataSource: as the data link writes it, naming a named pipe, shared memory or LocalDB.
std::u16string notOverTcp(std::u16string_view dataSource);
// folder: where the connection's own freetds.conf was to be written; reason: the system's words.
std::u16string privateConfUnwritable(std::u16string_view folder, std::u16string_view reason);
// No folder for that file: runtime is $XDG_RUNTIME_DIR as found (empty when it is not set), which was not this
// user's alone; a folder of the connection's own could not be made in temporary, for the reason given.
std::u16string privateFolderUnavailable(std::u16string_view runtime, std::u16string_view temporary,
                                        std::u16string_view reason);
// The folder made for the file was found to be another's: someone replaced it in the temporary folder.
std::u16string privateConfFolderUnsafe(std::u16string_view folder);
// FreeTDS could not have opened the file through the path that names its descriptor (path), which is the only way
// it is let read it.
std::u16string privateConfUnreadable(std::u16string_view path, std::u16string_view reason);
// The certificate was to be checked through FreeTDS, which takes that from a freetds.conf of the connection's own,
// and this system gives FreeTDS none.
std::u16string privateConfUnavailable();
std::u16string notOpen();
std::u16string isOpen();
std::u16string noResultSet();
std::u16string noSuchField(std::u16string_view name);
std::u16string noCurrentRow();
std::u16string errorWithoutText();
// driverText: what the driver said of it, possibly empty.
std::u16string connectionLost(std::u16string_view driverText);
// The server ended the connection while a batch ran, with no error of its own: the steps it reported are done, the
// others may or may not be.
std::u16string closedByServerDuringBatch();
// The server ended the connection right after the login, before any of the caller's batches was sent.
std::u16string closedByServerAtLogin(std::u16string_view server);
// A connection that was lost could not be made again; reason: why, as the user reads it.
std::u16string reconnectFailed(std::u16string_view reason);
// server: as the data link names it, empty when unknown; detail: the driver's own text.
std::u16string serverUnreachable(std::u16string_view server, std::u16string_view detail);
std::u16string closedDuringLogin(std::u16string_view server, std::u16string_view detail);
std::u16string loginTimedOut(std::u16string_view server, int seconds, std::u16string_view detail);
// The SQL Server Browser at host gave no port for the named instance.
std::u16string browserSilent(std::u16string_view host, std::u16string_view instance);
// What the server showed a connection of the layer's own after FreeTDS refused it without a reason.
std::u16string noEncryptionOffered(std::u16string_view server);
// The server says that the session of a connection that asked for encryption is not encrypted beyond its login.
std::u16string sessionNotEncrypted(std::u16string_view server);
// subject, issuer: as the certificate names them; reason: why it is not trusted, in OpenSSL's words.
std::u16string untrustedCertificate(std::u16string_view server, std::u16string_view subject, std::u16string_view issuer,
                             std::u16string_view reason);
// host: the name connected to; names: those the certificate holds.
std::u16string hostNameMismatch(std::u16string_view server, std::u16string_view host, const std::vector<std::u16string>& names);

// A Windows login (Integrated Security) that Kerberos could not make. realm: the one the data link's server name
// implies, empty when it implies none; client: the ticket's principal; service: the principal asked for.
std::u16string noKerberosTicket(std::u16string_view server, std::u16string_view realm);
std::u16string kerberosTicketExpired(std::u16string_view server, std::u16string_view client);
std::u16string unknownServicePrincipal(std::u16string_view server, std::u16string_view service);
std::u16string kerberosFailed(std::u16string_view server, std::u16string_view detail);
// A Windows login the server refused; serverText: its words, which name the login.
std::u16string windowsLoginRefused(std::u16string_view server, std::u16string_view client, std::u16string_view serverText);
std::u16string windowsLoginUntrusted(std::u16string_view server, std::u16string_view client, std::u16string_view service,
                              std::u16string_view serverText);

}  // namespace dataaccess::messages
