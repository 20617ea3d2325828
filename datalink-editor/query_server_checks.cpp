#include "datalink-editor/query_server_checks.h"

#include "connection/database_list.h"
#include "connection/server_list.h"
#include "dataaccess/query.h"
#include "qt_edge/qt_text.h"
#include "text/wipe.h"

namespace datalinkeditor {
namespace {

struct NameList : connection::DatabaseNames {
  QStringList names;
  void clear() override { names.clear(); }
  void append(const std::u16string& name) override { names << qtedge::toQString(name); }
};

}  // namespace

// The connection strings hold the typed password: the copies made here are wiped once the query holds its own.
void QueryServerChecks::testConnection(const QString& connectionString) {
  dataaccess::Query query;
  std::u16string text = qtedge::toU16String(connectionString);
  const text::WipeOnExit wipe(text);
  query.setConnectionString(text);
  query.addSql(u"select 1");
  query.open();
}

QStringList QueryServerChecks::listDatabases(const QString& connectionString) {
  dataaccess::Query query;
  std::u16string text = qtedge::toU16String(connectionString);
  const text::WipeOnExit wipe(text);
  connection::pointAtDataLink(query, text);
  NameList list;
  connection::readDatabaseNames(query, list);
  return list.names;
}

QStringList QueryServerChecks::findServers() { return qtedge::toQStringList(connection::findServers()); }

}  // namespace datalinkeditor
