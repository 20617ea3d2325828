#include "dataaccess/connect_target.h"

#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/messages.h"
#include "dataaccess/udl_file.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace dataaccess {
namespace {

constexpr std::u16string_view FileNameKey = u"file name";

// The whole file; Error with the system's reason when it cannot be read.
std::string readWholeFile(const std::u16string& path) {
  errno = 0;
  std::ifstream file(text::toPath(path), std::ios::binary);
  if (!file) throw Error(messages::unreadableDataLinkFile(path, systemReason(errno ? errno : EIO)));
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) throw Error(messages::unreadableDataLinkFile(path, systemReason(errno ? errno : EIO)));
  return bytes;
}

InitProperties readDataLinkFile(const std::u16string& path) {
  std::error_code ignored;
  // Links followed: a link to a data link file is one.
  if (!std::filesystem::is_regular_file(text::toPath(path), ignored)) throw Error(messages::noDataLinkFile(path));
  const UdlContent content = readUdl(readWholeFile(path));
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
                           std::u16string_view source) {
  if (const auto* target = std::get_if<OdbcConnectTarget>(&translated)) return *target;
  const auto& failure = std::get<TranslationFailure>(translated);
  switch (failure.kind) {
    case TranslationFailure::Kind::UnsupportedProvider:
      throw Error(messages::unsupportedProvider(failure.detail, source));
    case TranslationFailure::Kind::NoSqlServerDriver:
      throw Error(messages::noSqlServerDriver());
    case TranslationFailure::Kind::Unrepresentable:
      throw Error(messages::unrepresentableValue(failure.detail, failure.value));
    case TranslationFailure::Kind::UnknownValue:
      throw Error(messages::unknownPropertyValue(failure.detail, failure.value, failure.accepted));
    case TranslationFailure::Kind::StrictUnavailable:
      throw Error(messages::strictUnavailable());
    case TranslationFailure::Kind::UncheckableHostName:
      throw Error(messages::uncheckableHostName(failure.detail));
    case TranslationFailure::Kind::NotOverTcp:
      throw Error(messages::notOverTcp(failure.detail));
    case TranslationFailure::Kind::UnwritableServerName:
      break;
  }
  throw Error(messages::unwritableServerName());
}

}  // namespace

OdbcConnectTarget resolveConnectTarget(std::u16string_view connectionString,
                                       const std::vector<std::u16string>& registeredDrivers,
                                       const PasswordPrompt& prompt) {
  const auto own = parseInitString(connectionString);
  const bool oleDb = own && (findProperty(*own, FileNameKey) || findProperty(*own, u"provider"));
  if (!oleDb) {
    std::u16string odbc = text::trimmed(connectionString);
    if (!odbc.ends_with(u';')) odbc += u';';
    return {odbc, 15, {}};
  }

  InitProperties properties;
  std::u16string source;
  if (const auto path = findProperty(*own, FileNameKey)) {
    source = *path;
    properties = readDataLinkFile(source);
  }
  // Properties written beside the file name complete or override those of the file.
  for (const auto& property : *own) {
    if (!text::equalsIgnoringCase(property.key, FileNameKey)) properties.push_back(property);
  }

  if (needsPasswordPrompt(properties)) {
    // A data link that cannot be served says so before the password is asked for.
    targetOf(translateDataLink(properties, registeredDrivers), source);
    if (!prompt) throw SilentAbort();
    const auto password = prompt(findProperty(properties, u"user id").value_or(std::u16string()),
                                 findProperty(properties, u"data source").value_or(std::u16string()));
    if (!password) throw SilentAbort();
    properties.push_back({u"Password", *password});
  }
  return targetOf(translateDataLink(properties, registeredDrivers), source);
}

}  // namespace dataaccess
