#include "dataaccess/odbc_handles.h"

#include "dataaccess/error.h"
#include "dataaccess/error_text.h"
#include "dataaccess/messages.h"

#include <algorithm>

namespace dataaccess {

SQLHENV environment() {
  struct Environment {
    SQLHENV handle = SQL_NULL_HENV;
    Environment() {
      if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
        throw Error(u"无法建立 ODBC 环境，请检查 unixODBC 是否已正确安装");
      }
      // ODBC 3 behaviour: later errors of a batch come through SQLMoreResults instead of failing the first call.
      check(SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            SQL_HANDLE_ENV, handle);
    }
    ~Environment() { SQLFreeHandle(SQL_HANDLE_ENV, handle); }
  };
  static Environment environment;
  return environment.handle;
}

std::vector<std::u16string> registeredDrivers() {
  std::vector<std::u16string> names;
  SQLWCHAR name[256];
  SQLWCHAR attributes[1024];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT attributesLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDriversW(environment(), direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                   attributes, SQLSMALLINT(std::size(attributes)), &attributesLength))) {
    names.emplace_back(reinterpret_cast<const char16_t*>(name));
    direction = SQL_FETCH_NEXT;
  }
  return names;
}

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
  const SQLSMALLINT parentType = type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
  check(SQLAllocHandle(type, parent, &handle_), parentType, parent);
}

OdbcHandle::~OdbcHandle() {
  if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
}

std::vector<DiagRecord> diagnostics(SQLSMALLINT type, SQLHANDLE handle, GetDiagRecW getDiagRec) {
  std::vector<DiagRecord> records;
  for (SQLSMALLINT number = 1;; ++number) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    // Room for the longest server message (2,047 characters) with the driver's prefixes.
    std::vector<SQLWCHAR> text(4096);
    SQLSMALLINT length = 0;
    const SQLRETURN rc =
        getDiagRec(type, handle, number, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
    if (!SQL_SUCCEEDED(rc)) break;
    records.push_back({fromOdbcText(state, 5), native,
                       fromOdbcText(text.data(), std::clamp<size_t>(size_t(std::max<SQLSMALLINT>(length, 0)), 0,
                                                                    text.size() - 1))});
  }
  return records;
}

std::vector<DiagRecord> diagnosticsAsSent(SQLHSTMT statement, GetDiagFieldW getDiagField) {
  std::vector<DiagRecord> records;
  SQLINTEGER count = 0;
  if (!SQL_SUCCEEDED(getDiagField(SQL_HANDLE_STMT, statement, 0, SQL_DIAG_NUMBER, &count, 0, nullptr))) return records;
  for (SQLSMALLINT number = 1; number <= count; ++number) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLWCHAR> text(4096);
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(getDiagField(SQL_HANDLE_STMT, statement, number, SQL_DIAG_SQLSTATE, state, sizeof state,
                                    nullptr)) ||
        !SQL_SUCCEEDED(getDiagField(SQL_HANDLE_STMT, statement, number, SQL_DIAG_NATIVE, &native, 0, nullptr)) ||
        !SQL_SUCCEEDED(getDiagField(SQL_HANDLE_STMT, statement, number, SQL_DIAG_MESSAGE_TEXT, text.data(),
                                    SQLSMALLINT(text.size() * sizeof(SQLWCHAR)), &bytes))) {
      break;
    }
    records.push_back({fromOdbcText(state, 5), native,
                       fromOdbcText(text.data(), std::clamp<size_t>(size_t(std::max<SQLSMALLINT>(bytes, 0)) /
                                                                        sizeof(SQLWCHAR),
                                                                    0, text.size() - 1))});
  }
  return records;
}

namespace {

bool isMessage(const DiagRecord& record) { return record.state.starts_with(u"01"); }

// 5069 "ALTER DATABASE statement failed.", 3013 "BACKUP DATABASE is terminating abnormally.", 3621 "The statement
// has been terminated.": each follows the error that says why.
bool isCompanion(const DiagRecord& record) {
  return record.native == 5069 || record.native == 3013 || record.native == 3621;
}

Error errorOf(const DiagRecord& record) { return Error(cleanErrorText(record.text), record.state, record.native); }

}  // namespace

Error stepError(const std::vector<DiagRecord>& records) {
  for (const auto& record : records) {
    if (!isMessage(record) && !isCompanion(record)) return errorOf(record);
  }
  for (const auto& record : records) {
    if (!isMessage(record)) return errorOf(record);
  }
  return records.empty() ? Error(messages::errorWithoutText()) : errorOf(records.front());
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
  if (!SQL_SUCCEEDED(rc)) throw stepError(diagnostics(type, handle));
}

}  // namespace dataaccess
