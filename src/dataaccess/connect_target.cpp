#include "dataaccess/connect_target.h"

#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/messages.h"
#include "dataaccess/udl_file.h"

#include "text/strings.h"
#include "text/unicode.h"
#include "text/wipe.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace dataaccess {
namespace {

constexpr std::u16string_view FileNameKey = u"file name";

// The whole file; Error with the system's reason when it cannot be read. Read unbuffered into storage of the file's
// size, so that the saved password it holds is in no buffer of the stream's and in no smaller storage left behind
// as the text grew.
std::string readWholeFile(const std::u16string& path) {
  errno = 0;
  std::ifstream file;
  file.rdbuf()->pubsetbuf(nullptr, 0);
  file.open(text::toPath(path), std::ios::binary | std::ios::ate);
  if (!file) throw Error(messages::unreadableDataLinkFile(path, systemReason(errno ? errno : EIO)));
  std::string bytes(size_t(std::max<std::streamoff>(file.tellg(), 0)), '\0');
  file.seekg(0);
  file.read(bytes.data(), std::streamsize(bytes.size()));
  if (file.bad()) throw Error(messages::unreadableDataLinkFile(path, systemReason(errno ? errno : EIO)));
  bytes.resize(size_t(file.gcount()));
  return bytes;
}

InitProperties readDataLinkFile(const std::u16string& path) {
  std::error_code ignored;
  // Links followed: a link to a data link file is one.
  if (!std::filesystem::is_regular_file(text::toPath(path), ignored)) throw Error(messages::noDataLinkFile(path));
  // The file's bytes and its text hold the saved password, as the properties do: all go once they are read.
  std::string bytes = readWholeFile(path);
  const text::WipeOnExit wipeBytes(bytes);
  UdlContent content = readUdl(bytes);
  const text::WipeOnExit wipeText(content.initString);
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
  return std::move(*properties);
}

// The target is moved out, so that no copy of its connection string stays behind.
OdbcConnectTarget targetOf(std::variant<OdbcConnectTarget, TranslationFailure>&& translated,
                           std::u16string_view source) {
  if (auto* target = std::get_if<OdbcConnectTarget>(&translated)) return std::move(*target);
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
  // Every copy of the properties made here is wiped when this returns: only the target carries the password on.
  auto own = parseInitString(connectionString);
  InitProperties none;
  const text::WipeOnExit wipeOwn(own ? *own : none);
  const bool oleDb = own && (findProperty(*own, FileNameKey) || findProperty(*own, u"provider"));
  if (!oleDb) {
    std::u16string odbc = text::trimmed(connectionString);
    if (!odbc.ends_with(u';')) odbc += u';';
    return {std::move(odbc), 15, {}};
  }

  InitProperties properties;
  const text::WipeOnExit wipeProperties(properties);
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
    auto password = prompt(findProperty(properties, u"user id").value_or(std::u16string()),
                           findProperty(properties, u"data source").value_or(std::u16string()));
    if (!password) throw SilentAbort();
    const text::WipeOnExit wipePassword(*password);
    properties.push_back({u"Password", *password});
  }
  return targetOf(translateDataLink(properties, registeredDrivers), source);
}

}  // namespace dataaccess
