#include "odbc_client.h"

#include <QString>

#include <stdexcept>

namespace testsupport {
namespace {

std::u16string utf16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

SQLWCHAR* wide(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

std::string utf8(const SQLWCHAR* text, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length).toStdString();
}

std::vector<std::string> diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<std::string> records;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[2048];
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, text, 2048, &length))) break;
    std::string message = utf8(text, std::min<qsizetype>(length, 2047));
    while (message.starts_with('[')) message.erase(0, message.find(']') + 1);
    records.push_back(utf8(state, 5) + " " + std::to_string(native) + " " + message);
  }
  return records;
}

// The whole value of a column, however long, read in pieces.
std::string columnValue(SQLHSTMT stmt, SQLUSMALLINT column) {
  std::u16string value;
  SQLWCHAR chunk[4096];
  constexpr SQLLEN room = SQLLEN(sizeof chunk) - SQLLEN(sizeof(SQLWCHAR));  // the driver ends each piece with a zero
  while (true) {
    SQLLEN got = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, chunk, sizeof chunk, &got);
    if (!SQL_SUCCEEDED(rc)) break;
    if (got == SQL_NULL_DATA) return "NULL";
    const SQLLEN bytes = (got == SQL_NO_TOTAL || got > room) ? room : got;
    value.append(reinterpret_cast<const char16_t*>(chunk), bytes / 2);
    if (rc == SQL_SUCCESS) break;
  }
  return QString::fromStdU16String(value).toStdString();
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
    std::string why;
    for (const auto& d : diagnostics(SQL_HANDLE_DBC, dbc_)) why += d + "; ";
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

std::vector<Step> OdbcClient::walk(const std::string& batch, int timeoutSeconds) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
  auto text = utf16(batch);
  std::vector<Step> steps;
  SQLRETURN rc = SQLExecDirectW(stmt, wide(text), SQL_NTS);
  // Bounded: no batch of the tests has this many results.
  for (int guard = 0; rc != SQL_NO_DATA && rc != SQL_INVALID_HANDLE && guard < 10000; ++guard) {
    Step step;
    step.rc = rc;
    step.diagnostics = diagnostics(SQL_HANDLE_STMT, stmt);
    SQLSMALLINT columns = 0;
    if (rc != SQL_ERROR) SQLNumResultCols(stmt, &columns);
    while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
      std::vector<std::string> row;
      for (SQLUSMALLINT c = 1; c <= columns; ++c) row.push_back(columnValue(stmt, c));
      step.rows.push_back(std::move(row));
    }
    steps.push_back(std::move(step));
    rc = SQLMoreResults(stmt);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return steps;
}

Rows OdbcClient::rows(const std::string& batch) {
  std::string errors;
  Rows first;
  bool haveRows = false;
  for (Step& step : walk(batch)) {
    if (step.rc == SQL_ERROR)
      for (const auto& d : step.diagnostics) errors += (errors.empty() ? "" : " | ") + d;
    if (!haveRows && !step.rows.empty()) {
      first = std::move(step.rows);
      haveRows = true;
    }
  }
  if (!errors.empty()) throw std::runtime_error(errors);
  return first;
}

void OdbcClient::run(const std::string& batch) { rows(batch); }

std::string OdbcClient::scalar(const std::string& query) {
  const Rows r = rows(query);
  if (r.size() != 1 || r[0].size() != 1) throw std::runtime_error("not one value: " + query);
  return r[0][0];
}

std::string connectionRefusal(const std::string& connectionString) {
  try {
    OdbcClient client(connectionString);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "connected";
}

}  // namespace testsupport
