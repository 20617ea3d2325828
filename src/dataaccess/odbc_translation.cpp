#include "dataaccess/odbc_translation.h"

#include "dataaccess/connection_value.h"
#include "dataaccess/freetds_section.h"
#include "text/strings.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dataaccess {
namespace {

std::u16string property(const InitProperties& properties, std::u16string_view key) {
  return text::trimmed(findProperty(properties, key).value_or(std::u16string()));
}

bool isOneOf(std::u16string_view value, std::initializer_list<std::u16string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::u16string_view word) { return text::equalsIgnoringCase(value, word); });
}

bool isTrue(std::u16string_view value) { return isOneOf(value, {u"true", u"yes"}); }

bool isIntegrated(std::u16string_view value) { return isOneOf(value, {u"sspi", u"true", u"yes"}); }

std::u16string providerBase(std::u16string_view provider) {
  std::u16string base = text::trimmed(provider);
  // "SQLOLEDB.1", "MSOLEDBSQL19.1": the part after the dot is the provider's version.
  const size_t dot = base.find(u'.');
  if (dot != std::u16string::npos) base.resize(dot);
  return text::toLowerAscii(base);
}

// The data link's name for the property a connection string key carries, for the message that refuses its value.
std::u16string_view dataLinkProperty(std::u16string_view key) {
  static constexpr std::pair<std::u16string_view, std::u16string_view> names[] = {
      {u"Server", u"Data Source"},  {u"Port", u"Data Source"}, {u"DSN", u"Data Source"},
      {u"Database", u"Initial Catalog"}, {u"UID", u"User ID"}, {u"PWD", u"Password"},
      {u"HostnameInCertificate", u"Host Name In Certificate"},
  };
  for (const auto& [odbc, dataLink] : names) {
    if (odbc == key) return dataLink;
  }
  return key;
}

// Names the property and the character that cannot be given, except in a password, of which it tells nothing.
TranslationFailure unwritable(std::u16string_view key, char16_t character) {
  const std::u16string_view property = dataLinkProperty(key);
  return TranslationFailure{TranslationFailure::Kind::Unrepresentable, std::u16string(property),
                            property == u"Password" ? std::u16string() : std::u16string(1, character)};
}

// key=value; with the value written for the reader, or the refusal that names the property.
std::variant<std::u16string, TranslationFailure> keyValue(std::u16string_view key, std::u16string_view value,
                                                          ValueReader reader) {
  const auto written = writtenValue(value, reader);
  if (const auto* character = std::get_if<char16_t>(&written)) return unwritable(key, *character);
  return std::u16string(key) + u'=' + std::get<std::u16string>(written) + u';';
}

int loginTimeout(const InitProperties& properties) {
  const auto seconds = text::toInt(property(properties, u"connect timeout"));
  return seconds && *seconds >= 0 ? *seconds : 15;
}

struct Pair {
  std::u16string_view key;
  std::u16string value;
  bool fixed = false;  // a value of our own, written bare
};

std::variant<OdbcConnectTarget, TranslationFailure> compose(const std::vector<Pair>& pairs, bool freeTds,
                                                            int timeout, const std::u16string& server) {
  std::u16string text;
  for (const auto& [key, value, fixed] : pairs) {
    if (fixed) {
      text += std::u16string(key) + u'=' + value + u';';
      continue;
    }
    auto written = keyValue(key, value, freeTds ? ValueReader::FreeTds : ValueReader::Microsoft);
    if (auto* failure = std::get_if<TranslationFailure>(&written)) return std::move(*failure);
    text += std::get<std::u16string>(written);
  }
  return OdbcConnectTarget{std::move(text), timeout, server};
}

enum class Encryption { Optional, Mandatory, Strict };

// "Use Encryption for Data" as each provider reads it: MSOLEDBSQL19 encrypts unless told otherwise and knows
// Strict; the older providers take a boolean and encrypt only when asked. A value the provider would refuse is
// refused here too, not guessed at.
std::variant<Encryption, TranslationFailure> encryptionOf(const InitProperties& properties) {
  const std::u16string value = property(properties, u"use encryption for data");
  const bool version19 = providerBase(property(properties, u"provider")) == u"msoledbsql19";
  if (value.empty()) return version19 ? Encryption::Mandatory : Encryption::Optional;
  if (isOneOf(value, {u"true", u"yes"}) || (version19 && isOneOf(value, {u"mandatory"}))) return Encryption::Mandatory;
  if (isOneOf(value, {u"false", u"no"}) || (version19 && isOneOf(value, {u"optional"}))) return Encryption::Optional;
  if (version19 && isOneOf(value, {u"strict"})) return Encryption::Strict;
  std::vector<std::u16string> accepted = version19
                                             ? std::vector<std::u16string>{u"Optional", u"Mandatory", u"Strict", u"No",
                                                                           u"Yes", u"False", u"True"}
                                             : std::vector<std::u16string>{u"True", u"False"};
  return TranslationFailure{TranslationFailure::Kind::UnknownValue, u"Use Encryption for Data", value,
                            std::move(accepted)};
}

struct EncryptionAsked {
  Encryption mode;
  bool trustServerCertificate;
  std::u16string hostNameInCertificate;  // empty when not given
  // A login that hands the server a secret: a SQL login's password, a Windows login's Kerberos ticket.
  bool sendsSecret;
};

// FreeTDS 1.3 at its default ("request") logs in in the clear when the server answers that it has no encryption,
// and no setting of it refuses that alone; it also answers a server's ENCRYPTION option NOT_SUP with a login in the
// clear, a Windows login's Kerberos ticket with it, and all that follows. So every login asks for "require": the
// connection then ends right after the PRELOGIN when the server offers no encryption, before the password or the
// ticket is sent, and a server that does (every SQL Server since 2005) encrypts the whole session, which the layer
// has the server confirm once connected (session_encryption.h). The certificate is checked only when the data link
// asks for encryption.
std::variant<FreeTdsEncryption, TranslationFailure> freeTdsEncryption(const EncryptionAsked& asked,
                                                                      const ServerAddress& address) {
  using Kind = TranslationFailure::Kind;
  if (asked.mode == Encryption::Strict) return TranslationFailure{Kind::StrictUnavailable, {}};
  const bool checkCertificate = asked.mode == Encryption::Mandatory && !asked.trustServerCertificate;
  if (!checkCertificate) return FreeTdsEncryption{address, false};
  // FreeTDS checks the certificate against the host it connects to and cannot be given another name.
  if (!asked.hostNameInCertificate.empty() && !text::equalsIgnoringCase(asked.hostNameInCertificate, address.host)) {
    return TranslationFailure{Kind::UncheckableHostName, asked.hostNameInCertificate};
  }
  if (!fitsFreeTdsSection(address)) return TranslationFailure{Kind::UnwritableServerName, {}};
  return FreeTdsEncryption{address, true};
}

// Microsoft's drivers take the provider's words nearly as they are; a login with a password or a ticket that does
// not ask for encryption gets it all the same, without the certificate check, as it does through FreeTDS.
std::vector<Pair> microsoftEncryptionPairs(const EncryptionAsked& asked) {
  const bool protectSecret = asked.mode == Encryption::Optional && asked.sendsSecret;
  std::u16string encrypt = u"no";
  if (asked.mode == Encryption::Strict) {
    encrypt = u"strict";
  } else if (asked.mode == Encryption::Mandatory || protectSecret) {
    encrypt = u"yes";
  }
  std::vector<Pair> pairs{{u"Encrypt", encrypt, true}};
  if (asked.trustServerCertificate || protectSecret) pairs.push_back({u"TrustServerCertificate", u"yes", true});
  if (!asked.hostNameInCertificate.empty()) pairs.push_back({u"HostnameInCertificate", asked.hostNameInCertificate});
  return pairs;
}

std::variant<OdbcConnectTarget, TranslationFailure> translateSqlServer(const InitProperties& properties,
                                                                       const std::u16string& driver) {
  const auto mode = encryptionOf(properties);
  if (const auto* failure = std::get_if<TranslationFailure>(&mode)) return *failure;
  const bool integrated = isIntegrated(property(properties, u"integrated security"));
  // The user and the password are taken as written: blanks may belong to them.
  const std::u16string user = findProperty(properties, u"user id").value_or(std::u16string());
  const EncryptionAsked asked{std::get<Encryption>(mode), isTrue(property(properties, u"trust server certificate")),
                              property(properties, u"host name in certificate"), integrated || !user.empty()};

  const bool freeTds = text::equalsIgnoringCase(driver, u"FreeTDS");
  const auto parsed = parseDataSource(property(properties, u"data source"));
  if (const auto* failure = std::get_if<TranslationFailure>(&parsed)) return *failure;
  const ServerAddress& address = std::get<ServerAddress>(parsed);
  std::optional<FreeTdsEncryption> encryption;
  if (freeTds) {
    auto chosen = freeTdsEncryption(asked, address);
    if (const auto* failure = std::get_if<TranslationFailure>(&chosen)) return *failure;
    encryption = std::get<FreeTdsEncryption>(chosen);
  }

  std::vector<Pair> pairs{{u"Driver", driver}};
  if (!freeTds) {
    std::u16string server = address.host;
    if (!address.instance.empty()) server += u'\\' + address.instance;
    if (!address.port.empty()) server += u',' + address.port;
    pairs.push_back({u"Server", server});
  } else if (!encryption || !encryption->checkCertificate) {
    // (With the certificate checked, these go into the connection's own freetds.conf section instead.)
    pairs.push_back({u"Server", address.instance.empty() ? address.host : address.host + u'\\' + address.instance});
    if (!address.port.empty()) pairs.push_back({u"Port", address.port});
    pairs.push_back({u"TDS_Version", std::u16string(FreeTdsVersion), true});
  }
  const std::u16string database = property(properties, u"initial catalog");
  if (!database.empty()) pairs.push_back({u"Database", database});

  if (integrated) {
    pairs.push_back({u"Trusted_Connection", u"Yes", true});
  } else {
    if (!user.empty()) pairs.push_back({u"UID", user});
    if (const auto password = findProperty(properties, u"password")) pairs.push_back({u"PWD", *password});
  }

  if (!freeTds) {
    const auto more = microsoftEncryptionPairs(asked);
    pairs.insert(pairs.end(), more.begin(), more.end());
  } else if (encryption && !encryption->checkCertificate) {
    pairs.push_back({u"Encryption", u"require", true});
  }
  // A data link without a server means the default instance of this machine, written as SQL Server's tools write it.
  const std::u16string named = property(properties, u"data source");
  auto composed = compose(pairs, freeTds, loginTimeout(properties), named.empty() ? u"(local)" : named);
  if (auto* target = std::get_if<OdbcConnectTarget>(&composed)) {
    target->encryption = encryption;
    if (!address.instance.empty() && address.port.empty()) target->browsedInstance = address;
    if (integrated) target->windowsLogin = address;
  }
  return composed;
}

// MSDASQL carries an ODBC connection string of its own ("Extended Properties"), written by the user for the driver
// of their DSN and passed on as it stands, and the DSN as its data source. The values given beside it are written
// for whichever driver that is, and the DSN's name for the driver manager that looks it up as well.
std::variant<OdbcConnectTarget, TranslationFailure> translateOdbcProvider(const InitProperties& properties) {
  std::u16string text;
  const auto add = [&](std::u16string_view key, std::u16string_view value, ValueReader reader) {
    auto written = keyValue(key, value, reader);
    if (auto* failure = std::get_if<TranslationFailure>(&written)) return std::optional(std::move(*failure));
    text += std::get<std::u16string>(written);
    return std::optional<TranslationFailure>();
  };
  const std::u16string dsn = property(properties, u"data source");
  if (!dsn.empty())
    if (auto failure = add(u"DSN", dsn, ValueReader::DsnName)) return *failure;
  const std::u16string extended = property(properties, u"extended properties");
  if (!extended.empty()) text += extended.ends_with(u';') ? extended : extended + u';';
  const std::u16string user = findProperty(properties, u"user id").value_or(std::u16string());
  if (!user.empty())
    if (auto failure = add(u"UID", user, ValueReader::AnyDriver)) return *failure;
  if (const auto password = findProperty(properties, u"password"); password && !password->empty())
    if (auto failure = add(u"PWD", *password, ValueReader::AnyDriver)) return *failure;
  return OdbcConnectTarget{text, loginTimeout(properties), dsn};
}

}  // namespace

bool isSqlServerProvider(std::u16string_view provider) {
  const std::u16string base = providerBase(provider);
  return base == u"sqloledb" || base.starts_with(u"sqlncli") || base.starts_with(u"msoledbsql");
}

bool needsPasswordPrompt(const InitProperties& properties) {
  if (!isSqlServerProvider(property(properties, u"provider"))) return false;
  if (isIntegrated(property(properties, u"integrated security"))) return false;
  return !findProperty(properties, u"user id").value_or(std::u16string()).empty() &&
         !findProperty(properties, u"password");
}

std::variant<ServerAddress, TranslationFailure> parseDataSource(std::u16string_view dataSource) {
  std::u16string rest = text::trimmed(dataSource);
  for (const std::u16string_view other : {u"np:", u"lpc:", u"(localdb)"}) {
    if (text::startsWithIgnoringCase(rest, other)) return TranslationFailure{TranslationFailure::Kind::NotOverTcp, rest};
  }
  if (text::startsWithIgnoringCase(rest, u"tcp:")) rest = text::trimmed(std::u16string_view(rest).substr(4));
  ServerAddress address;
  // An IPv6 address holds colons but never a comma or a backslash, so the port and the instance are found as for
  // any host.
  const size_t comma = rest.rfind(u',');
  if (comma != std::u16string::npos) {
    address.port = text::trimmed(std::u16string_view(rest).substr(comma + 1));
    rest = text::trimmed(std::u16string_view(rest).substr(0, comma));
  }
  const size_t slash = rest.find(u'\\');
  if (slash != std::u16string::npos) {
    address.instance = text::trimmed(std::u16string_view(rest).substr(slash + 1));
    rest = text::trimmed(std::u16string_view(rest).substr(0, slash));
  }
  if (rest.size() > 2 && rest.front() == u'[' && rest.back() == u']') rest = rest.substr(1, rest.size() - 2);
  if (rest.empty() || rest == u"." || text::equalsIgnoringCase(rest, u"(local)")) rest = u"localhost";
  address.host = rest;
  // FreeTDS, given a server without a port, connects nowhere: its login's port stays 0 unless the connection
  // string names one. The providers go to 1433 for the default instance, so the port is written out.
  if (address.port.empty() && address.instance.empty()) address.port = u"1433";
  return address;
}

std::u16string chooseSqlServerDriver(const std::vector<std::u16string>& registeredDrivers) {
  for (const std::u16string_view name :
       {u"ODBC Driver 18 for SQL Server", u"ODBC Driver 17 for SQL Server", u"FreeTDS"}) {
    for (const std::u16string& driver : registeredDrivers) {
      if (text::equalsIgnoringCase(driver, name)) return driver;
    }
  }
  return {};
}

std::variant<OdbcConnectTarget, TranslationFailure> translateDataLink(
    const InitProperties& properties, const std::vector<std::u16string>& registeredDrivers) {
  const std::u16string provider = property(properties, u"provider");
  // Without a provider OLE DB takes MSDASQL, the bridge to ODBC.
  if (provider.empty() || providerBase(provider) == u"msdasql") return translateOdbcProvider(properties);
  if (!isSqlServerProvider(provider)) return TranslationFailure{TranslationFailure::Kind::UnsupportedProvider, provider};
  const std::u16string driver = chooseSqlServerDriver(registeredDrivers);
  if (driver.empty()) return TranslationFailure{TranslationFailure::Kind::NoSqlServerDriver, {}};
  return translateSqlServer(properties, driver);
}

}  // namespace dataaccess
