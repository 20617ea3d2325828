#include "datalink-editor/link_properties.h"

#include <algorithm>

namespace datalinkeditor {
namespace {

const QString providerKey = QStringLiteral("Provider");
const QString serverKey = QStringLiteral("Data Source");
const QString integratedKey = QStringLiteral("Integrated Security");
const QString userKey = QStringLiteral("User ID");
const QString passwordKey = QStringLiteral("Password");
const QString persistKey = QStringLiteral("Persist Security Info");
const QString databaseKey = QStringLiteral("Initial Catalog");

bool sameKey(const dataaccess::InitProperty& property, const QString& key) {
  return property.key.trimmed().compare(key, Qt::CaseInsensitive) == 0;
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
    if (sameKey(*it, key)) return it->value;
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
    all_.push_back({key, value});
    return;
  }
  all_[last].value = value;
  for (qsizetype i = last - 1; i >= 0; --i) {
    if (sameKey(all_[i], key)) all_.erase(all_.begin() + i);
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
  std::erase_if(all_, [&](const auto& p) { return sameKey(p, key); });
}

QString LinkProperties::provider() const { return get(providerKey).value_or(QString()); }
void LinkProperties::setProvider(const QString& provider) { set(providerKey, provider); }

QString LinkProperties::server() const { return get(serverKey).value_or(QString()); }
void LinkProperties::setServer(const QString& server) { setOrRemove(serverKey, server); }

bool LinkProperties::integratedSecurity() const { return isOn(get(integratedKey).value_or(QString())); }

void LinkProperties::setIntegratedSecurity(bool on) {
  if (on) {
    set(integratedKey, QStringLiteral("SSPI"));
    removeKey(passwordKey);
  } else {
    removeKey(integratedKey);
  }
}

QString LinkProperties::user() const { return get(userKey).value_or(QString()); }
void LinkProperties::setUser(const QString& user) { set(userKey, user); }

QString LinkProperties::password() const { return get(passwordKey).value_or(QString()); }
void LinkProperties::setPassword(const QString& password) { setOrRemove(passwordKey, password); }

bool LinkProperties::blankPassword() const {
  const auto password = get(passwordKey);
  return password && password->isEmpty();
}

void LinkProperties::setBlankPassword(bool on) {
  if (on) {
    set(passwordKey, QString());
  } else {
    removeKey(passwordKey);
  }
}

bool LinkProperties::savePassword() const { return isOn(get(persistKey).value_or(QString())); }

void LinkProperties::setSavePassword(bool on) {
  set(persistKey, on ? QStringLiteral("True") : QStringLiteral("False"));
}

QString LinkProperties::database() const { return get(databaseKey).value_or(QString()); }
void LinkProperties::setDatabase(const QString& database) { setOrRemove(databaseKey, database); }

void LinkProperties::setKey(size_t row, const QString& key) { all_.at(row).key = key; }
void LinkProperties::setValue(size_t row, const QString& value) { all_.at(row).value = value; }
void LinkProperties::append(const dataaccess::InitProperty& property) { all_.push_back(property); }
void LinkProperties::remove(size_t row) { all_.erase(all_.begin() + qsizetype(row)); }

QString LinkProperties::connectionString() const { return connectionString(true); }

QString LinkProperties::databaseListConnectionString() const { return connectionString(false); }

QString LinkProperties::connectionString(bool withDatabase) const {
  dataaccess::InitProperties properties;
  std::copy_if(all_.begin(), all_.end(), std::back_inserter(properties), [&](const auto& p) {
    return !p.key.trimmed().isEmpty() && (withDatabase || !sameKey(p, databaseKey));
  });
  // Without a password the data-access layer would ask for one; the pages' empty field is the answer.
  if (!integratedSecurity() && !user().isEmpty() && !get(passwordKey)) properties.push_back({passwordKey, QString()});
  return dataaccess::composeInitString(properties);
}

}  // namespace datalinkeditor
