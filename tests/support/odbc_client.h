#pragma once
// A plain ODBC client, independent of the tool's data-access layer, for setting up scenes on a server, reading
// back what it holds, and seeing step by step how a batch's results surface through the driver. Text travels as
// UTF-8 in and out.

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace testsupport {

using Rows = std::vector<std::vector<std::string>>;  // NULL reads as "NULL"

// One result as the driver reports it: SQLExecDirect's, then each SQLMoreResults' until SQL_NO_DATA.
struct Step {
  SQLRETURN rc = SQL_SUCCESS;
  std::vector<std::string> diagnostics;  // "SQLSTATE native text", the driver's "[…]" prefixes removed
  Rows rows;
};

class OdbcClient {
 public:
  explicit OdbcClient(const std::string& connectionString);
  ~OdbcClient();
  OdbcClient(const OdbcClient&) = delete;
  OdbcClient& operator=(const OdbcClient&) = delete;

  // Every step of a batch's results, under a query time-out of its own.
  std::vector<Step> walk(const std::string& batch, int timeoutSeconds = 30);
  // Runs a batch to its end; throws std::runtime_error with every error text when the driver reported one.
  void run(const std::string& batch);
  // Runs a batch like run() and returns the rows of its first result set.
  Rows rows(const std::string& batch);
  // The one value of a one-row, one-column query.
  std::string scalar(const std::string& query);

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// Why a connection with this string cannot be made (the error texts), or "connected" when it can.
std::string connectionRefusal(const std::string& connectionString);

}  // namespace testsupport
