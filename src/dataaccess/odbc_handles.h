#pragma once
// The process's ODBC environment, handles that free themselves, and the one helper that checks an ODBC call.

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace dataaccess {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "texts pass to the W functions as UTF-16");

inline SQLWCHAR* odbcText(const QString& text) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

// The environment (ODBC 3), made on first use and kept for the life of the process.
SQLHENV environment();

// The names of the drivers that the driver manager has registered.
QStringList registeredDrivers();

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
  QString state;
  SQLINTEGER native = 0;
  QString text;
};

using GetDiagRecW = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR*, SQLINTEGER*, SQLWCHAR*, SQLSMALLINT,
                                  SQLSMALLINT*);

// Every record of the handle, each read once: asking again for a record already read upsets some drivers.
std::vector<DiagRecord> diagnostics(SQLSMALLINT type, SQLHANDLE handle, GetDiagRecW getDiagRec = &SQLGetDiagRecW);

// The text of the first record that is an error rather than a message (SQLSTATE class 01), cleaned for the user.
QString firstErrorText(const std::vector<DiagRecord>& records);

// Throws Error with the handle's first error when the call failed.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle);

}  // namespace dataaccess
