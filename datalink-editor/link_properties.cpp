#include "datalink-editor/link_properties.h"

#include "datalink-editor/providers.h"
#include "qt_edge/qt_text.h"
#include "text/strings.h"
#include "text/wipe.h"

#include <algorithm>

namespace datalinkeditor {
namespace {

const QString ProviderKey = QStringLiteral("Provider");
const QString ServerKey = QStringLiteral("Data Source");
const QString IntegratedKey = QStringLiteral("Integrated Security");
const QString UserKey = QStringLiteral("User ID");
const QString PasswordKey = QStringLiteral("Password");
const QString PersistKey = QStringLiteral("Persist Security Info");
const QString DatabaseKey = QStringLiteral("Initial Catalog");

bool sameKey(const dataaccess::InitProperty& property, const QString& key) {
  return text::equalsIgnoringCase(text::trimmed(property.key), qtedge::toU16String(key));
}

}  // namespace

bool isOn(const QString& value) {
  const QString v = value.trimmed();
  for (const char* word : {"true", "yes", "sspi"}) {
    if (v.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

LinkProperties::LinkProperties(dataaccess::InitProperties all) : all_(std::move(all)) {}

std::optional<QString> LinkProperties::get(const QString& key) const {
  for (auto it = all_.rbegin(); it != all_.rend(); ++it) {
    if (sameKey(*it, key)) return qtedge::toQString(it->value);
  }
  return std::nullopt;
}

void LinkProperties::set(const QString& key, const QString& value) {
  // OLE DB takes the last of repeated keys: that one gets the value, the earlier ones go, so that the file says
  // one thing.
  qsizetype last = -1;
  for (qsizetype i = 0; i < qsizetype(all_.size()); ++i) {
    if (sameKey(all_[i], key)) last = i;
  }
  if (last < 0) {
    all_.push_back({qtedge::toU16String(key), qtedge::toU16String(value)});
    return;
  }
  text::wipe(all_[last].value);
  all_[last].value = qtedge::toU16String(value);
  for (qsizetype i = last - 1; i >= 0; --i) {
    if (!sameKey(all_[i], key)) continue;
    text::wipe(all_[i].value);
    all_.erase(all_.begin() + i);
  }
}

void LinkProperties::setOrRemove(const QString& key, const QString& value) {
  if (value.isEmpty()) {
    removeKey(key);
  } else {
    set(key, value);
  }
}

void LinkProperties::removeKey(const QString& key) {
  std::erase_if(all_, [&](auto& p) {
    if (!sameKey(p, key)) return false;
    text::wipe(p.value);
    return true;
  });
}

QString LinkProperties::provider() const { return get(ProviderKey).value_or(QString()); }
void LinkProperties::setProvider(const QString& provider) { set(ProviderKey, provider); }

QString LinkProperties::server() const { return get(ServerKey).value_or(QString()); }
void LinkProperties::setServer(const QString& server) { setOrRemove(ServerKey, server); }

bool LinkProperties::integratedSecurity() const { return isOn(get(IntegratedKey).value_or(QString())); }

void LinkProperties::setIntegratedSecurity(bool on) {
  if (on) {
    set(IntegratedKey, QStringLiteral("SSPI"));
    removeKey(PasswordKey);
  } else {
    removeKey(IntegratedKey);
  }
}

QString LinkProperties::user() const { return get(UserKey).value_or(QString()); }
void LinkProperties::setUser(const QString& user) { set(UserKey, user); }

QString LinkProperties::password() const { return get(PasswordKey).value_or(QString()); }
void LinkProperties::setPassword(const QString& password) { setOrRemove(PasswordKey, password); }

bool LinkProperties::blankPassword() const {
  const auto password = get(PasswordKey);
  return password && password->isEmpty();
}

void LinkProperties::setBlankPassword(bool on) {
  if (on) {
    set(PasswordKey, QString());
  } else {
    removeKey(PasswordKey);
  }
}

bool LinkProperties::savePassword() const { return isOn(get(PersistKey).value_or(QString())); }

void LinkProperties::setSavePassword(bool on) {
  set(PersistKey, on ? QStringLiteral("True") : QStringLiteral("False"));
}

QString LinkProperties::database() const { return get(DatabaseKey).value_or(QString()); }
void LinkProperties::setDatabase(const QString& database) { setOrRemove(DatabaseKey, database); }

std::vector<ListedProperty> LinkProperties::listed() const {
  std::vector<ListedProperty> rows;
  for (size_t i = 0; i < all_.size(); ++i) rows.push_back({all_[i], i});
  for (const auto& known : providerDefaults(provider())) {
    if (!get(qtedge::toQString(known.key))) rows.push_back({known, std::nullopt});
  }
  return rows;
}

void LinkProperties::setKey(size_t row, const QString& key) { all_.at(row).key = qtedge::toU16String(key); }
void LinkProperties::setValue(size_t row, const QString& value) { all_.at(row).value = qtedge::toU16String(value); }
void LinkProperties::append(const dataaccess::InitProperty& property) { all_.push_back(property); }
void LinkProperties::remove(size_t row) { all_.erase(all_.begin() + qsizetype(row)); }

QString LinkProperties::connectionString() const { return connectionString(true); }

QString LinkProperties::databaseListConnectionString() const { return connectionString(false); }

QString LinkProperties::connectionString(bool withDatabase) const {
  dataaccess::InitProperties properties;
  std::copy_if(all_.begin(), all_.end(), std::back_inserter(properties), [&](const auto& p) {
    return !text::trimmed(p.key).empty() && (withDatabase || !sameKey(p, DatabaseKey));
  });
  // Without a password the data-access layer would ask for one; the pages' empty field is the answer.
  if (!integratedSecurity() && !user().isEmpty() && !get(PasswordKey))
    properties.push_back({qtedge::toU16String(PasswordKey), {}});
  std::u16string composed = dataaccess::composeInitString(properties);
  dataaccess::wipe(properties);
  const text::WipeOnExit wipeComposed(composed);
  return qtedge::toQString(composed);
}

}  // namespace datalinkeditor
