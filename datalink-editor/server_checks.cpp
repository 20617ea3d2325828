#include "server_checks.h"

#include "connection/database_list.h"
#include "dataaccess/query.h"

namespace datalinkeditor {

void testConnection(const QString& connectionString) {
  dataaccess::Query query;
  query.setConnectionString(connectionString);
  query.addSql(QStringLiteral("select 1"));
  query.open();
}

QStringList listDatabases(const QString& connectionString) {
  dataaccess::Query query;
  query.setConnectionString(connectionString);
  query.addSql(connection::DatabaseListQuery);
  query.open();
  QStringList names;
  for (query.first(); !query.eof(); query.next()) names << query.fieldByName(QStringLiteral("name"));
  return names;
}

}  // namespace datalinkeditor
