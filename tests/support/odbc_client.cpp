#include "odbc_client.h"

#include <QString>

#include <stdexcept>

namespace testsupport {
namespace {

std::u16string utf16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

SQLWCHAR* wide(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string all;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[6];
    SQLINTEGER native = 0;
    SQLWCHAR text[2048];
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, text, 2048, &length))) break;
    if (!all.empty()) all += " | ";
    all += QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length).toStdString();
  }
  return all;
}

}  // namespace

OdbcClient::OdbcClient(const std::string& connectionString) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
  auto text = utf16(connectionString);
  const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, wide(text), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    const std::string why = diagnostics(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    throw std::runtime_error("test client cannot connect: " + why);
  }
}

OdbcClient::~OdbcClient() {
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

Rows OdbcClient::rows(const std::string& batch) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0);
  auto text = utf16(batch);
  std::string errors;
  Rows rows;
  bool haveRows = false;
  SQLRETURN rc = SQLExecDirectW(stmt, wide(text), SQL_NTS);
  while (rc != SQL_NO_DATA) {
    if (rc == SQL_ERROR) {
      errors += (errors.empty() ? "" : " | ") + diagnostics(SQL_HANDLE_STMT, stmt);
    } else if (rc != SQL_INVALID_HANDLE) {
      SQLSMALLINT columns = 0;
      SQLNumResultCols(stmt, &columns);
      if (columns > 0) {
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
          std::vector<std::string> row;
          for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            std::u16string value;
            SQLWCHAR chunk[4096];
            SQLLEN got = 0;
            SQLRETURN part;
            bool isNull = false;
            while (SQL_SUCCEEDED(part = SQLGetData(stmt, c, SQL_C_WCHAR, chunk, sizeof chunk, &got))) {
              if (got == SQL_NULL_DATA) { isNull = true; break; }
              const SQLLEN bytes = (got == SQL_NO_TOTAL || got >= SQLLEN(sizeof chunk)) ? SQLLEN(sizeof chunk) - 2 : got;
              value.append(reinterpret_cast<const char16_t*>(chunk), bytes / 2);
              if (part == SQL_SUCCESS) break;
            }
            row.push_back(isNull ? "NULL" : QString::fromStdU16String(value).toStdString());
          }
          if (!haveRows) rows.push_back(std::move(row));
        }
        haveRows = true;
      }
    } else {
      break;
    }
    rc = SQLMoreResults(stmt);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  if (!errors.empty()) throw std::runtime_error(errors);
  return rows;
}

void OdbcClient::run(const std::string& batch) { rows(batch); }

std::string OdbcClient::scalar(const std::string& query) {
  const Rows r = rows(query);
  if (r.size() != 1 || r[0].size() != 1) throw std::runtime_error("not one value: " + query);
  return r[0][0];
}

}  // namespace testsupport
