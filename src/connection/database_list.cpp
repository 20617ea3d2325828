#include "connection/database_list.h"

#include "connection/data_link.h"
#include "dataaccess/query.h"

namespace connection {

void pointAtDataLink(dataaccess::Query& query, std::u16string_view connectionString) {
  query.clearSql();
  query.setConnectionString(connectionString);
  query.addSql(DatabaseListQuery);
}

void readDatabaseNames(dataaccess::Query& query, DatabaseNames& names) {
  names.clear();
  query.open();
  for (query.first(); !query.eof(); query.next()) names.append(query.fieldByName(u"name"));
}

void listDatabases(dataaccess::Query& query, DatabaseNames& names, std::u16string_view dataLinkFile) {
  pointAtDataLink(query, DataLinkConnectionString(dataLinkFile));
  readDatabaseNames(query, names);
}

}  // namespace connection
