// Shows what a Windows program reaches through the system's ODBC driver manager: the drivers it lists, then, given
// a connection string, the server's databases by the tool's own listing query. Everything it prints is UTF-8, one
// item a line: "driver: NAME", "database: NAME", or "error: SQLSTATE NATIVE TEXT" and exit code 1.

#include "windows/text.h"

#include "text/unicode.h"

#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace {

void print(const std::u16string& line) {
  const std::string bytes = text::toUtf8(line + u"\n");
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::u16string fromSql(const SQLWCHAR* characters) {
  return win32::utf16(reinterpret_cast<const wchar_t*>(characters));
}

int failure(SQLSMALLINT type, SQLHANDLE handle) {
  SQLWCHAR state[6];
  SQLWCHAR message[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (SQLSMALLINT record = 1;
       SQLGetDiagRecW(type, handle, record, state, &native, message, 1024, &length) == SQL_SUCCESS; ++record)
    print(u"error: " + fromSql(state) + u" " + text::fromUtf8(std::to_string(native)) + u" " + fromSql(message));
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SQLHENV environment = SQL_NULL_HENV;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLWCHAR name[256];
  SQLWCHAR attributes[1024];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT attributesLength = 0;
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
       SQL_SUCCEEDED(SQLDriversW(environment, direction, name, 256, &nameLength, attributes, 1024, &attributesLength));
       direction = SQL_FETCH_NEXT)
    print(u"driver: " + fromSql(name));
  if (argc < 2) return 0;

  SQLHDBC connection = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  SQLWCHAR completed[1024];
  SQLSMALLINT completedLength = 0;
  if (!SQL_SUCCEEDED(SQLDriverConnectW(connection, nullptr, reinterpret_cast<SQLWCHAR*>(argv[1]), SQL_NTS, completed,
                                       1024, &completedLength, SQL_DRIVER_NOPROMPT)))
    return failure(SQL_HANDLE_DBC, connection);
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
  wchar_t query[] = L"select name from master..sysdatabases order by name";
  if (!SQL_SUCCEEDED(SQLExecDirectW(statement, reinterpret_cast<SQLWCHAR*>(query), SQL_NTS)))
    return failure(SQL_HANDLE_STMT, statement);
  while (SQL_SUCCEEDED(SQLFetch(statement))) {
    SQLWCHAR value[512];
    SQLLEN length = 0;
    SQLGetData(statement, 1, SQL_C_WCHAR, value, sizeof(value), &length);
    print(u"database: " + fromSql(value));
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return 0;
}
