#pragma once
// A plain ODBC client, independent of the tool's data-access layer, for setting up scenes on a server and reading
// back what it holds. Text travels as UTF-8 in and out.

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace testsupport {

using Rows = std::vector<std::vector<std::string>>;  // NULL reads as "NULL"

class OdbcClient {
 public:
  explicit OdbcClient(const std::string& connectionString);
  ~OdbcClient();
  OdbcClient(const OdbcClient&) = delete;
  OdbcClient& operator=(const OdbcClient&) = delete;

  // Runs a batch to its end; throws std::runtime_error with every error text when the server reported one.
  void run(const std::string& batch);
  // Runs a batch and returns the rows of its first result set.
  Rows rows(const std::string& batch);
  // The one value of a one-row, one-column query.
  std::string scalar(const std::string& query);

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace testsupport
