#include "datalink-editor/query_server_checks.h"

#include "connection/database_list.h"
#include "connection/server_list.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"

namespace datalinkeditor {
namespace {

struct NameList : connection::DatabaseNames {
  QStringList names;
  void clear() override { names.clear(); }
  void append(const std::u16string& name) override { names << qtedge::toQString(name); }
};

}  // namespace

void QueryServerChecks::testConnection(const QString& connectionString) {
  dataaccess::Query query;
  query.setConnectionString(qtedge::toU16String(connectionString));
  query.addSql(u"select 1");
  query.open();
}

QStringList QueryServerChecks::listDatabases(const QString& connectionString) {
  dataaccess::Query query;
  connection::pointAtDataLink(query, qtedge::toU16String(connectionString));
  NameList list;
  connection::readDatabaseNames(query, list);
  return list.names;
}

QStringList QueryServerChecks::findServers() { return qtedge::toQStringList(connection::findServers()); }

}  // namespace datalinkeditor
