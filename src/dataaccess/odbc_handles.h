#pragma once
// The process's ODBC environment, handles that free themselves, and the one helper that checks an ODBC call.

#ifdef _WIN32
// Windows' ODBC headers take their types from it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "texts pass to the W functions as UTF-16");

// The driver manager's W functions take their texts without const; none of those the layer calls writes to them.
inline SQLWCHAR* odbcText(std::u16string_view text) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.data()));
}

// count units of a text the driver wrote into a buffer of SQLWCHAR.
inline std::u16string fromOdbcText(const SQLWCHAR* buffer, size_t count) {
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), count);
}

// The environment (ODBC 3), made on first use and kept for the life of the process.
SQLHENV environment();

// The names of the drivers that the driver manager has registered.
std::vector<std::u16string> registeredDrivers();

class OdbcHandle {
 public:
  OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
  ~OdbcHandle();
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

struct DiagRecord {
  std::u16string state;
  SQLINTEGER native = 0;
  std::u16string text;
};

// The manager's diagnostic functions or the driver's, which share their signatures (and, on 32-bit Windows, the
// calling convention that SQL_API gives them).
using GetDiagRecW = decltype(&SQLGetDiagRecW);
using GetDiagFieldW = decltype(&SQLGetDiagFieldW);

// Every record of the handle, each read once: asking again for a record already read upsets some drivers.
std::vector<DiagRecord> diagnostics(SQLSMALLINT type, SQLHANDLE handle, GetDiagRecW getDiagRec = &SQLGetDiagRecW);

// Every record of a driver's statement in the order the server sent them, read field by field. FreeTDS ranks its
// records by severity, unstably, when they are first asked for with SQLGetDiagRec, which puts a refusal's generic
// companion before its cause and the causes of one batch out of order; it leaves them as they came for
// SQLGetDiagField.
std::vector<DiagRecord> diagnosticsAsSent(SQLHSTMT statement, GetDiagFieldW getDiagField);

class Error;

// The error a step's records stand for, its text cleaned for the user: the first record that is an error rather
// than a message (SQLSTATE class 01) and not a generic companion of another error of the same step. SQL Server
// sends a refused statement's cause together with such a companion ("ALTER DATABASE statement failed.") and the
// driver may rank the companion first; the companion stands for the step only when it is alone.
Error stepError(const std::vector<DiagRecord>& records);

// Throws Error with the handle's first error when the call failed.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle);

}  // namespace dataaccess
