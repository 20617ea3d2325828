#include "dataaccess/odbc_translation.h"

#include "dataaccess/freetds_section.h"

#include <algorithm>
#include <optional>

namespace dataaccess {
namespace {

QString property(const InitProperties& properties, const char* key) {
  return findProperty(properties, QString::fromLatin1(key)).value_or(QString()).trimmed();
}

bool isOneOf(const QString& value, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* word) { return value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; });
}

bool isTrue(const QString& value) { return isOneOf(value, {"true", "yes"}); }

bool isIntegrated(const QString& value) { return isOneOf(value, {"sspi", "true", "yes"}); }

QString providerBase(const QString& provider) {
  QString base = provider.trimmed();
  // "SQLOLEDB.1", "MSOLEDBSQL19.1": the part after the dot is the provider's version.
  const qsizetype dot = base.indexOf(u'.');
  if (dot >= 0) base.truncate(dot);
  return base.toLower();
}

// FreeTDS reads a braced value up to the first "}" that a ";" follows and does not undo doubled braces, so a value
// is braced as it stands and one that holds "};" cannot be given at all.
std::optional<QString> braceForFreeTds(const QString& value) {
  if (value.contains(u"};")) return std::nullopt;
  return u'{' + value + u'}';
}

// The ODBC rule that Microsoft's drivers follow: a "}" inside braces is doubled.
QString braceForOdbc(const QString& value) {
  QString doubled = value;
  doubled.replace(QStringLiteral("}"), QStringLiteral("}}"));
  return u'{' + doubled + u'}';
}

int loginTimeout(const InitProperties& properties) {
  bool ok = false;
  const int seconds = property(properties, "connect timeout").toInt(&ok);
  return ok && seconds >= 0 ? seconds : 15;
}

struct Pair {
  const char* key;
  QString value;
  bool fixed = false;  // a value of our own, written bare
};

std::variant<OdbcConnectTarget, TranslationFailure> compose(const std::vector<Pair>& pairs, bool freeTds,
                                                            int timeout, const QString& server) {
  QString text;
  for (const auto& [key, value, fixed] : pairs) {
    QString written;
    if (fixed) {
      written = value;
    } else if (!freeTds) {
      written = braceForOdbc(value);
    } else if (auto braced = braceForFreeTds(value)) {
      written = *braced;
    } else {
      return TranslationFailure{TranslationFailure::Kind::Unrepresentable, QString::fromLatin1(key)};
    }
    text += QLatin1String(key) + u'=' + written + u';';
  }
  return OdbcConnectTarget{text, timeout, server};
}

enum class Encryption { Optional, Mandatory, Strict };

// "Use Encryption for Data" as each provider reads it: MSOLEDBSQL19 encrypts unless told otherwise and knows
// Strict; the older providers take a boolean and encrypt only when asked. A value the provider would refuse is
// refused here too, not guessed at.
std::variant<Encryption, TranslationFailure> encryptionOf(const InitProperties& properties) {
  const QString value = property(properties, "use encryption for data");
  const bool version19 = providerBase(property(properties, "provider")) == u"msoledbsql19";
  if (value.isEmpty()) return version19 ? Encryption::Mandatory : Encryption::Optional;
  if (isOneOf(value, {"true", "yes"}) || (version19 && isOneOf(value, {"mandatory"}))) return Encryption::Mandatory;
  if (isOneOf(value, {"false", "no"}) || (version19 && isOneOf(value, {"optional"}))) return Encryption::Optional;
  if (version19 && isOneOf(value, {"strict"})) return Encryption::Strict;
  const QStringList accepted = version19 ? QStringList{QStringLiteral("Optional"), QStringLiteral("Mandatory"),
                                                       QStringLiteral("Strict"), QStringLiteral("No"),
                                                       QStringLiteral("Yes"), QStringLiteral("False"),
                                                       QStringLiteral("True")}
                                         : QStringList{QStringLiteral("True"), QStringLiteral("False")};
  return TranslationFailure{TranslationFailure::Kind::UnknownValue, QStringLiteral("Use Encryption for Data"), value,
                            accepted};
}

struct EncryptionAsked {
  Encryption mode;
  bool trustServerCertificate;
  QString hostNameInCertificate;  // empty when not given
  // A SQL login: its password goes to the server inside the login packet.
  bool sendsPassword;
};

// FreeTDS 1.3 at its default ("request") logs in in the clear when the server answers that it has no encryption,
// and no setting of it refuses that alone. So every login that carries a password asks for "require": the
// connection then ends right after the PRELOGIN when the server offers no encryption, before the password is sent,
// and a server that does (every SQL Server since 2005) encrypts the whole session. The certificate is checked only
// when the data link asks for encryption. A Windows login sends no password and keeps FreeTDS's default, in which
// the login packet is encrypted when the server offers it.
std::variant<std::optional<FreeTdsEncryption>, TranslationFailure> freeTdsEncryption(const EncryptionAsked& asked,
                                                                                     const ServerAddress& address) {
  using Kind = TranslationFailure::Kind;
  if (asked.mode == Encryption::Strict) return TranslationFailure{Kind::StrictUnavailable, {}};
  const bool checkCertificate = asked.mode == Encryption::Mandatory && !asked.trustServerCertificate;
  if (!checkCertificate) {
    if (asked.mode == Encryption::Optional && !asked.sendsPassword) return std::nullopt;
    return FreeTdsEncryption{address, false};
  }
  // FreeTDS checks the certificate against the host it connects to and cannot be given another name.
  if (!asked.hostNameInCertificate.isEmpty() &&
      asked.hostNameInCertificate.compare(address.host, Qt::CaseInsensitive) != 0) {
    return TranslationFailure{Kind::UncheckableHostName, asked.hostNameInCertificate};
  }
  if (!fitsFreeTdsSection(address)) return TranslationFailure{Kind::UnwritableServerName, {}};
  return FreeTdsEncryption{address, true};
}

// Microsoft's drivers take the provider's words nearly as they are; a login with a password that does not ask for
// encryption gets it all the same, without the certificate check, as it does through FreeTDS.
std::vector<Pair> microsoftEncryptionPairs(const EncryptionAsked& asked) {
  const bool protectPassword = asked.mode == Encryption::Optional && asked.sendsPassword;
  const char* encrypt = "no";
  if (asked.mode == Encryption::Strict) {
    encrypt = "strict";
  } else if (asked.mode == Encryption::Mandatory || protectPassword) {
    encrypt = "yes";
  }
  std::vector<Pair> pairs{{"Encrypt", QLatin1String(encrypt), true}};
  if (asked.trustServerCertificate || protectPassword) {
    pairs.push_back({"TrustServerCertificate", QStringLiteral("yes"), true});
  }
  if (!asked.hostNameInCertificate.isEmpty()) pairs.push_back({"HostnameInCertificate", asked.hostNameInCertificate});
  return pairs;
}

std::variant<OdbcConnectTarget, TranslationFailure> translateSqlServer(const InitProperties& properties,
                                                                       const QString& driver) {
  const auto mode = encryptionOf(properties);
  if (const auto* failure = std::get_if<TranslationFailure>(&mode)) return *failure;
  const bool integrated = isIntegrated(property(properties, "integrated security"));
  // The user and the password are taken as written: blanks may belong to them.
  const QString user = findProperty(properties, QStringLiteral("user id")).value_or(QString());
  const EncryptionAsked asked{std::get<Encryption>(mode), isTrue(property(properties, "trust server certificate")),
                              property(properties, "host name in certificate"), !integrated && !user.isEmpty()};

  const bool freeTds = driver.compare(u"FreeTDS", Qt::CaseInsensitive) == 0;
  const ServerAddress address = parseDataSource(property(properties, "data source"));
  std::optional<FreeTdsEncryption> encryption;
  if (freeTds) {
    auto chosen = freeTdsEncryption(asked, address);
    if (const auto* failure = std::get_if<TranslationFailure>(&chosen)) return *failure;
    encryption = std::get<std::optional<FreeTdsEncryption>>(chosen);
  }

  std::vector<Pair> pairs{{"Driver", driver}};
  if (!freeTds) {
    QString server = address.host;
    if (!address.instance.isEmpty()) server += u'\\' + address.instance;
    if (!address.port.isEmpty()) server += u',' + address.port;
    pairs.push_back({"Server", server});
  } else if (!encryption || !encryption->checkCertificate) {
    // (With the certificate checked, these go into the connection's own freetds.conf section instead.)
    pairs.push_back({"Server", address.instance.isEmpty() ? address.host : address.host + u'\\' + address.instance});
    if (!address.port.isEmpty()) pairs.push_back({"Port", address.port});
    pairs.push_back({"TDS_Version", QLatin1String(FreeTdsVersion), true});
  }
  const QString database = property(properties, "initial catalog");
  if (!database.isEmpty()) pairs.push_back({"Database", database});

  if (integrated) {
    pairs.push_back({"Trusted_Connection", QStringLiteral("Yes"), true});
  } else {
    if (!user.isEmpty()) pairs.push_back({"UID", user});
    if (const auto password = findProperty(properties, QStringLiteral("password"))) {
      pairs.push_back({"PWD", *password});
    }
  }

  if (!freeTds) {
    const auto more = microsoftEncryptionPairs(asked);
    pairs.insert(pairs.end(), more.begin(), more.end());
  } else if (encryption && !encryption->checkCertificate) {
    pairs.push_back({"Encryption", QStringLiteral("require"), true});
  }
  // A data link without a server means the default instance of this machine, written as SQL Server's tools write it.
  const QString named = property(properties, "data source");
  auto composed = compose(pairs, freeTds, loginTimeout(properties), named.isEmpty() ? QStringLiteral("(local)") : named);
  if (auto* target = std::get_if<OdbcConnectTarget>(&composed)) {
    target->encryption = encryption;
    if (!address.instance.isEmpty() && address.port.isEmpty()) target->browsedInstance = address;
    if (integrated) target->windowsLogin = address;
  }
  return composed;
}

// MSDASQL carries an ODBC connection string of its own ("Extended Properties") and the DSN as its data source.
OdbcConnectTarget translateOdbcProvider(const InitProperties& properties) {
  QString text;
  const QString dsn = property(properties, "data source");
  if (!dsn.isEmpty()) text += QStringLiteral("DSN=") + braceForOdbc(dsn) + u';';
  const QString extended = property(properties, "extended properties");
  if (!extended.isEmpty()) text += extended.endsWith(u';') ? extended : extended + u';';
  const QString user = findProperty(properties, QStringLiteral("user id")).value_or(QString());
  if (!user.isEmpty()) text += QStringLiteral("UID=") + braceForOdbc(user) + u';';
  if (const auto password = findProperty(properties, QStringLiteral("password")); password && !password->isEmpty()) {
    text += QStringLiteral("PWD=") + braceForOdbc(*password) + u';';
  }
  return {text, loginTimeout(properties), dsn};
}

}  // namespace

bool isSqlServerProvider(const QString& provider) {
  const QString base = providerBase(provider);
  return base == u"sqloledb" || base.startsWith(u"sqlncli") || base.startsWith(u"msoledbsql");
}

bool needsPasswordPrompt(const InitProperties& properties) {
  if (!isSqlServerProvider(property(properties, "provider"))) return false;
  if (isIntegrated(property(properties, "integrated security"))) return false;
  return !findProperty(properties, QStringLiteral("user id")).value_or(QString()).isEmpty() &&
         !findProperty(properties, QStringLiteral("password"));
}

ServerAddress parseDataSource(const QString& dataSource) {
  QString rest = dataSource.trimmed();
  if (rest.startsWith(u"tcp:", Qt::CaseInsensitive)) rest = rest.mid(4).trimmed();
  ServerAddress address;
  const qsizetype comma = rest.lastIndexOf(u',');
  if (comma >= 0) {
    address.port = rest.mid(comma + 1).trimmed();
    rest = rest.left(comma).trimmed();
  }
  const qsizetype slash = rest.indexOf(u'\\');
  if (slash >= 0) {
    address.instance = rest.mid(slash + 1).trimmed();
    rest = rest.left(slash).trimmed();
  }
  if (rest.isEmpty() || rest == u"." || rest.compare(u"(local)", Qt::CaseInsensitive) == 0) {
    rest = QStringLiteral("localhost");
  }
  address.host = rest;
  return address;
}

QString chooseSqlServerDriver(const QStringList& registeredDrivers) {
  for (const char* name : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"}) {
    for (const QString& driver : registeredDrivers) {
      if (driver.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return driver;
    }
  }
  return {};
}

std::variant<OdbcConnectTarget, TranslationFailure> translateDataLink(const InitProperties& properties,
                                                                      const QStringList& registeredDrivers) {
  const QString provider = property(properties, "provider");
  // Without a provider OLE DB takes MSDASQL, the bridge to ODBC.
  if (provider.isEmpty() || providerBase(provider) == u"msdasql") return translateOdbcProvider(properties);
  if (!isSqlServerProvider(provider)) return TranslationFailure{TranslationFailure::Kind::UnsupportedProvider, provider};
  const QString driver = chooseSqlServerDriver(registeredDrivers);
  if (driver.isEmpty()) return TranslationFailure{TranslationFailure::Kind::NoSqlServerDriver, {}};
  return translateSqlServer(properties, driver);
}

}  // namespace dataaccess
