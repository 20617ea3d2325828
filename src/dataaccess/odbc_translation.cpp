#include "dataaccess/odbc_translation.h"

#include <optional>

namespace dataaccess {
namespace {

QString property(const InitProperties& properties, const char* key) {
  return findProperty(properties, QString::fromLatin1(key)).value_or(QString()).trimmed();
}

bool isTrue(const QString& value) {
  for (const char* word : {"true", "yes", "mandatory", "strict", "sspi"}) {
    if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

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

std::variant<OdbcConnectTarget, TranslationFailure> translateSqlServer(const InitProperties& properties,
                                                                       const QString& driver) {
  const bool freeTds = driver.compare(u"FreeTDS", Qt::CaseInsensitive) == 0;
  const ServerAddress address = parseDataSource(property(properties, "data source"));
  std::vector<Pair> pairs{{"Driver", driver}};
  if (freeTds) {
    pairs.push_back({"Server", address.instance.isEmpty() ? address.host : address.host + u'\\' + address.instance});
    if (!address.port.isEmpty()) pairs.push_back({"Port", address.port});
    // In "auto" a server that does not answer the first attempt holds the login far past its time-out.
    pairs.push_back({"TDS_Version", QStringLiteral("7.4"), true});
  } else {
    QString server = address.host;
    if (!address.instance.isEmpty()) server += u'\\' + address.instance;
    if (!address.port.isEmpty()) server += u',' + address.port;
    pairs.push_back({"Server", server});
  }
  const QString database = property(properties, "initial catalog");
  if (!database.isEmpty()) pairs.push_back({"Database", database});

  if (isTrue(property(properties, "integrated security"))) {
    pairs.push_back({"Trusted_Connection", QStringLiteral("Yes"), true});
  } else {
    // The user and the password are taken as written: blanks may belong to them.
    const QString user = findProperty(properties, QStringLiteral("user id")).value_or(QString());
    if (!user.isEmpty()) pairs.push_back({"UID", user});
    if (const auto password = findProperty(properties, QStringLiteral("password"))) {
      pairs.push_back({"PWD", *password});
    }
  }

  const bool encrypt = isTrue(property(properties, "use encryption for data"));
  if (freeTds) {
    if (encrypt) pairs.push_back({"Encryption", QStringLiteral("require"), true});
  } else {
    // The OLE DB providers encrypt only when asked to, whereas ODBC Driver 18 does by default.
    pairs.push_back({"Encrypt", encrypt ? QStringLiteral("yes") : QStringLiteral("no"), true});
    if (isTrue(property(properties, "trust server certificate"))) {
      pairs.push_back({"TrustServerCertificate", QStringLiteral("yes"), true});
    }
  }
  // A data link without a server means the default instance of this machine, written as SQL Server's tools write it.
  const QString named = property(properties, "data source");
  return compose(pairs, freeTds, loginTimeout(properties), named.isEmpty() ? QStringLiteral("(local)") : named);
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
  if (isTrue(property(properties, "integrated security"))) return false;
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
