#include "connection/database_list.h"

#include "connection/data_link.h"
#include "dataaccess/query.h"

namespace connection {

void ListDatabases(dataaccess::Query& query, DatabaseNames& names, const QString& dataLinkFile) {
  // The SQL text is cleared first: that closes the previous listing, and only a closed query takes a connection
  // string. The list is emptied before the server is asked, so a failed listing leaves it empty.
  query.clearSql();
  names.clear();
  query.setConnectionString(DataLinkConnectionString(dataLinkFile));
  query.addSql(DatabaseListQuery);
  query.open();
  for (query.first(); !query.eof(); query.next()) names.append(query.fieldByName(QStringLiteral("name")));
}

}  // namespace connection
