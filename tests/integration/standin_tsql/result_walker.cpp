#include "result_walker.h"

#include <QString>

#include <stdexcept>

namespace standintsql {

namespace {

std::u16string utf16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

std::vector<std::string> diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<std::string> out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[6];
    SQLINTEGER native = 0;
    SQLWCHAR text[2048];
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, text, 2048, &length))) break;
    QString message = QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
    message.remove("[FreeTDS][SQL Server]");
    out.push_back(QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5).toStdString() + " " +
                  std::to_string(native) + " " + message.toStdString());
  }
  return out;
}

}  // namespace

ResultWalker::ResultWalker(const std::string& connectionString) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
  auto text = utf16(connectionString);
  SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                   nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    std::string why;
    for (const auto& d : diagnostics(SQL_HANDLE_DBC, dbc_)) why += d + "; ";
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    throw std::runtime_error("cannot connect: " + why);
  }
}

ResultWalker::~ResultWalker() {
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::vector<Step> ResultWalker::walk(const std::string& batch, int timeoutSeconds) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
  auto text = utf16(batch);
  std::vector<Step> steps;
  SQLRETURN rc = SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
  // Bounded: a batch of these tests never has this many results.
  for (int guard = 0; rc != SQL_NO_DATA && rc != SQL_INVALID_HANDLE && guard < 1000; guard++) {
    Step step;
    step.rc = rc;
    step.diagnostics = diagnostics(SQL_HANDLE_STMT, stmt);
    SQLSMALLINT columns = 0;
    if (rc != SQL_ERROR) SQLNumResultCols(stmt, &columns);
    while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
      std::vector<std::string> row;
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR value[4096];
        SQLLEN got = 0;
        SQLGetData(stmt, c, SQL_C_WCHAR, value, sizeof value, &got);
        row.push_back(got == SQL_NULL_DATA
                          ? "NULL"
                          : QString::fromUtf16(reinterpret_cast<const char16_t*>(value), got / 2).toStdString());
      }
      step.rows.push_back(row);
    }
    steps.push_back(step);
    rc = SQLMoreResults(stmt);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return steps;
}

}  // namespace standintsql
