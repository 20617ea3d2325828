// A library that must never be loaded: registered as a driver in the tests' private odbcinst.ini and named by the
// hostile values of their tables, it writes a line to the file QUORVEL_CANARY_MARK names the moment anything loads
// it, before any of its functions could be called, and again whenever the driver manager, having kept it loaded,
// asks it for a handle.

#include <sql.h>

#include <stdio.h>
#include <stdlib.h>

static void mark(void) {
  const char* path = getenv("QUORVEL_CANARY_MARK");
  if (!path) return;
  FILE* file = fopen(path, "a");
  if (!file) return;
  fputs("loaded\n", file);
  fclose(file);
}

__attribute__((constructor)) static void markLoaded(void) { mark(); }

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* result) {
  (void)type, (void)parent, (void)result;
  mark();
  return SQL_ERROR;
}
