#include "dataaccess/connect_target.h"

#include "dataaccess/error.h"
#include "dataaccess/messages.h"
#include "dataaccess/udl_file.h"

#include <QFile>
#include <QFileInfo>

namespace dataaccess {
namespace {

const QString FileNameKey = QStringLiteral("file name");

InitProperties readDataLinkFile(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile()) throw Error(messages::noDataLinkFile(path));
  if (!file.open(QIODevice::ReadOnly)) throw Error(messages::unreadableDataLinkFile(path, file.errorString()));
  const UdlContent content = readUdl(file.readAll());
  switch (content.kind) {
    case UdlContent::Kind::Empty:
      throw Error(messages::emptyDataLinkFile(path));
    case UdlContent::Kind::NotDataLink:
      throw Error(messages::notDataLinkFile(path));
    case UdlContent::Kind::InitString:
      break;
  }
  auto properties = parseInitString(content.initString);
  if (!properties) throw Error(messages::notDataLinkFile(path));
  return *properties;
}

OdbcConnectTarget targetOf(const std::variant<OdbcConnectTarget, TranslationFailure>& translated,
                           const QString& source) {
  if (const auto* target = std::get_if<OdbcConnectTarget>(&translated)) return *target;
  const auto& failure = std::get<TranslationFailure>(translated);
  switch (failure.kind) {
    case TranslationFailure::Kind::UnsupportedProvider:
      throw Error(messages::unsupportedProvider(failure.detail, source));
    case TranslationFailure::Kind::NoSqlServerDriver:
      throw Error(messages::noSqlServerDriver());
    case TranslationFailure::Kind::Unrepresentable:
      throw Error(messages::unrepresentableValue(failure.detail));
    case TranslationFailure::Kind::UnknownValue:
      throw Error(messages::unknownPropertyValue(failure.detail, failure.value, failure.accepted));
    case TranslationFailure::Kind::StrictUnavailable:
      throw Error(messages::strictUnavailable());
    case TranslationFailure::Kind::UncheckableHostName:
      throw Error(messages::uncheckableHostName(failure.detail));
    case TranslationFailure::Kind::UnwritableServerName:
      break;
  }
  throw Error(messages::unwritableServerName());
}

}  // namespace

OdbcConnectTarget resolveConnectTarget(const QString& connectionString, const QStringList& registeredDrivers,
                                       const PasswordPrompt& prompt) {
  const auto own = parseInitString(connectionString);
  const bool oleDb = own && (findProperty(*own, FileNameKey) || findProperty(*own, QStringLiteral("provider")));
  if (!oleDb) {
    QString odbc = connectionString.trimmed();
    if (!odbc.endsWith(u';')) odbc += u';';
    return {odbc, 15, {}};
  }

  InitProperties properties;
  QString source;
  if (const auto path = findProperty(*own, FileNameKey)) {
    source = *path;
    properties = readDataLinkFile(source);
  }
  // Properties written beside the file name complete or override those of the file.
  for (const auto& property : *own) {
    if (property.key.compare(FileNameKey, Qt::CaseInsensitive) != 0) properties.push_back(property);
  }

  if (needsPasswordPrompt(properties)) {
    // A data link that cannot be served says so before the password is asked for.
    targetOf(translateDataLink(properties, registeredDrivers), source);
    if (!prompt) throw SilentAbort();
    const auto password = prompt(findProperty(properties, QStringLiteral("user id")).value_or(QString()),
                                 findProperty(properties, QStringLiteral("data source")).value_or(QString()));
    if (!password) throw SilentAbort();
    properties.push_back({QStringLiteral("Password"), *password});
  }
  return targetOf(translateDataLink(properties, registeredDrivers), source);
}

}  // namespace dataaccess
