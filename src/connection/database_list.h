#pragma once

#include <string>
#include <string_view>

namespace dataaccess {
class Query;
}

namespace connection {

inline const std::u16string DatabaseListQuery = u"select name from master..sysdatabases order by name";

// Where the listing puts the names: emptied first, then filled in the server's order.
class DatabaseNames {
 public:
  virtual ~DatabaseNames() = default;
  virtual void clear() = 0;
  virtual void append(const std::u16string& name) = 0;
};

// Makes query the listing of every database on the server that connectionString reaches: a data link file's
// "FILE NAME=…", or a data link's properties as the data link editor holds them. The SQL text is cleared first:
// that closes the previous listing, and only a closed query takes a connection string. Nothing is sent yet.
void pointAtDataLink(dataaccess::Query& query, std::u16string_view connectionString);

// Runs the listing that query was pointed at and hands the names to names, unchecked. The list is emptied before
// the server is asked, so a failed listing leaves it empty. query stays open on the result. Errors of the
// data-access layer pass through.
void readDatabaseNames(dataaccess::Query& query, DatabaseNames& names);

// Both, with the data link file dataLinkFile.
void listDatabases(dataaccess::Query& query, DatabaseNames& names, std::u16string_view dataLinkFile);

}  // namespace connection
