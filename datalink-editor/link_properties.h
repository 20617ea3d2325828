#pragma once
// The properties of one data link as the editor's pages show and change them. The "所有" page edits the list
// itself; the other pages read and write the few properties they know, so that every property they do not show
// stays as it was, in its place.

#include "dataaccess/init_string.h"

#include <QString>

#include <optional>
#include <vector>

namespace datalinkeditor {

// A row of "所有": one of the link's properties, or one its provider knows that the link does not hold, shown with
// the provider's default. A default is the provider's until the user edits it; only then is it the link's.
struct ListedProperty {
  dataaccess::InitProperty property;
  // Where it is in the link's properties; none for a default.
  std::optional<size_t> index;
};

class LinkProperties {
 public:
  explicit LinkProperties(dataaccess::InitProperties all = {});

  const dataaccess::InitProperties& all() const { return all_; }

  // "提供程序"
  QString provider() const;
  void setProvider(const QString& provider);

  // "连接". An empty server or database removes its property.
  QString server() const;
  void setServer(const QString& server);
  bool integratedSecurity() const;
  // Integrated security needs no password, so switching to it drops the one typed.
  void setIntegratedSecurity(bool on);
  QString user() const;
  void setUser(const QString& user);
  // The password typed, kept in the list whether or not it may be saved (the checks connect with it).
  QString password() const;
  void setPassword(const QString& password);
  // "空白密码": an empty password that is meant, not one not yet typed.
  bool blankPassword() const;
  void setBlankPassword(bool on);
  // "允许保存密码" (Persist Security Info).
  bool savePassword() const;
  void setSavePassword(bool on);
  QString database() const;
  void setDatabase(const QString& database);

  // "所有": the link's properties in their order, then the defaults of those its provider knows and it does not hold.
  std::vector<ListedProperty> listed() const;
  // The rows of the link's properties.
  void setKey(size_t row, const QString& key);
  void setValue(size_t row, const QString& value);
  void append(const dataaccess::InitProperty& property);
  void remove(size_t row);

  // What "测试连接" and the database list connect with: exactly what the pages hold, the typed password included
  // even when it is not to be saved; a named login with no password typed logs in with an empty one.
  QString connectionString() const;
  // The same without the database: the list of databases is asked for while the name may be half typed or not
  // exist yet, and the listing reads the server's catalog from any database.
  QString databaseListConnectionString() const;

 private:
  std::optional<QString> get(const QString& key) const;
  void set(const QString& key, const QString& value);
  void setOrRemove(const QString& key, const QString& value);
  void removeKey(const QString& key);
  QString connectionString(bool withDatabase) const;

  dataaccess::InitProperties all_;
};

// An OLE DB boolean ("True", "yes"; "SSPI" for integrated security) that is on.
bool isOn(const QString& value);

}  // namespace datalinkeditor
