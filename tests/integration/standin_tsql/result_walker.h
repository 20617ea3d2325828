#pragma once
// An ODBC connection that walks every result of a batch and records each step (rows, messages, errors), with a
// query time-out of its own: what a test needs to see how the stand-in's replies surface through FreeTDS.

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace standintsql {

struct Step {
  SQLRETURN rc = SQL_SUCCESS;
  std::vector<std::string> diagnostics;  // "SQLSTATE native text", the driver's prefix removed
  std::vector<std::vector<std::string>> rows;
};

class ResultWalker {
 public:
  explicit ResultWalker(const std::string& connectionString);
  ~ResultWalker();
  ResultWalker(const ResultWalker&) = delete;
  ResultWalker& operator=(const ResultWalker&) = delete;

  // SQLExecDirect, then SQLMoreResults until SQL_NO_DATA.
  std::vector<Step> walk(const std::string& batch, int timeoutSeconds = 30);

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace standintsql
