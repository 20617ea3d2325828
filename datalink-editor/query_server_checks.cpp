#include "datalink-editor/query_server_checks.h"

#include "connection/database_list.h"
#include "connection/server_list.h"
#include "dataaccess/query.h"

namespace datalinkeditor {
namespace {

struct NameList : connection::DatabaseNames {
  QStringList names;
  void clear() override { names.clear(); }
  void append(const QString& name) override { names << name; }
};

}  // namespace

void QueryServerChecks::testConnection(const QString& connectionString) {
  dataaccess::Query query;
  query.setConnectionString(connectionString);
  query.addSql(QStringLiteral("select 1"));
  query.open();
}

QStringList QueryServerChecks::listDatabases(const QString& connectionString) {
  dataaccess::Query query;
  connection::pointAtDataLink(query, connectionString);
  NameList list;
  connection::readDatabaseNames(query, list);
  return list.names;
}

QStringList QueryServerChecks::findServers() { return connection::findServers(); }

}  // namespace datalinkeditor
