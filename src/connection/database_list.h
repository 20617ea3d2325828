#pragma once

#include <QString>

namespace dataaccess {
class Query;
}

namespace connection {

inline const QString DatabaseListQuery = QStringLiteral("select name from master..sysdatabases order by name");

// Where the listing puts the names: emptied first, then filled in the server's order.
class DatabaseNames {
 public:
  virtual ~DatabaseNames() = default;
  virtual void clear() = 0;
  virtual void append(const QString& name) = 0;
};

// Points query at the data link file dataLinkFile, asks the server for every database and hands the names to names,
// unchecked. query stays open on the result. Errors of the data-access layer pass through.
void ListDatabases(dataaccess::Query& query, DatabaseNames& names, const QString& dataLinkFile);

}  // namespace connection
