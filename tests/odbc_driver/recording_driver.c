// An ODBC driver of the tests' own. Registered in a private odbcinst.ini under the name the tool picks, it shows
// what the driver manager made of a connection string: that it loaded this library at all, the connection
// attributes it set on the driver, and the string it handed on. Each is written as a line to the file that
// QUORVEL_ODBC_RECORD names: "attribute <number>", "connect <the string's UTF-16 units in hex>". The connection is
// refused with an error that quotes the whole string back, as a careless driver might, unless QUORVEL_ODBC_ACCEPT
// is set.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define QUOTE_PREFIX "[Quorvel][Recorder]Refused "

struct Connection {
  SQLWCHAR error[2048];  // the refusal's text, empty when there is none
  int errorRead;
};

static void record(const char* line, const SQLWCHAR* units, SQLINTEGER count) {
  const char* path = getenv("QUORVEL_ODBC_RECORD");
  if (!path) return;
  FILE* file = fopen(path, "a");
  if (!file) return;
  fputs(line, file);
  for (SQLINTEGER i = 0; units && i < count; ++i) fprintf(file, "%04x", (unsigned)units[i]);
  fputc('\n', file);
  fclose(file);
}

static SQLINTEGER unitCount(const SQLWCHAR* text, SQLSMALLINT length) {
  if (length != SQL_NTS) return length;
  SQLINTEGER count = 0;
  while (text[count]) ++count;
  return count;
}

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* result) {
  (void)parent;
  if (type != SQL_HANDLE_ENV && type != SQL_HANDLE_DBC) return SQL_ERROR;
  *result = calloc(1, sizeof(struct Connection));
  return *result ? SQL_SUCCESS : SQL_ERROR;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  (void)type;
  free(handle);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  (void)environment, (void)attribute, (void)value, (void)length;
  return SQL_SUCCESS;
}

static SQLRETURN setConnectAttr(SQLINTEGER attribute) {
  char line[64];
  snprintf(line, sizeof line, "attribute %d", (int)attribute);
  record(line, NULL, 0);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  (void)connection, (void)value, (void)length;
  return setConnectAttr(attribute);
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  (void)connection, (void)value, (void)length;
  return setConnectAttr(attribute);
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC handle, SQLHWND window, SQLWCHAR* in, SQLSMALLINT inLength,
                                    SQLWCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                    SQLUSMALLINT completion) {
  (void)window, (void)completion;
  struct Connection* connection = handle;
  const SQLINTEGER count = unitCount(in, inLength);
  record("connect ", in, count);
  if (getenv("QUORVEL_ODBC_ACCEPT")) {
    if (out && outMax > 0) out[0] = 0;
    if (outLength) *outLength = 0;
    return SQL_SUCCESS;
  }
  const size_t room = sizeof connection->error / sizeof connection->error[0] - 1;
  size_t n = 0;
  for (const char* p = QUOTE_PREFIX; *p && n < room; ++p) connection->error[n++] = (SQLWCHAR)*p;
  for (SQLINTEGER i = 0; i < count && n < room; ++i) connection->error[n++] = in[i];
  connection->error[n] = 0;
  connection->errorRead = 0;
  return SQL_ERROR;
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* text, SQLSMALLINT textMax, SQLSMALLINT* textLength) {
  struct Connection* connection = handle;
  if (type != SQL_HANDLE_DBC || number != 1 || !connection->error[0]) return SQL_NO_DATA;
  const char* refused = "08001";
  for (int i = 0; i < 6; ++i) state[i] = (SQLWCHAR)refused[i];
  *native = 0;
  SQLSMALLINT length = 0;
  while (connection->error[length]) ++length;
  if (textLength) *textLength = length;
  if (text && textMax > 0) {
    const SQLSMALLINT copied = length < textMax ? length : (SQLSMALLINT)(textMax - 1);
    memcpy(text, connection->error, copied * sizeof(SQLWCHAR));
    text[copied] = 0;
  }
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC connection) {
  (void)connection;
  return SQL_SUCCESS;
}
