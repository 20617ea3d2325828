#pragma once
// Reaching the ODBC driver's own statement functions, past the driver manager.
//
// When SQLExecDirect returns SQL_ERROR (the batch's first result is an error), unixODBC's driver manager puts the
// statement back into its "prepared" state and answers every later SQLMoreResults with SQL_NO_DATA without asking
// the driver. The rest of the batch is still on its way from the server; freeing the statement then makes FreeTDS
// send an attention, and the server cancels the statements it has not run yet. A batch that walks databases would
// silently stop after a refused first one. The manager also takes a failed step's diagnostics from the driver
// with SQLGetDiagRec as soon as the call returns, and FreeTDS then ranks them by severity, which puts a refusal's
// generic companion ("ALTER DATABASE statement failed.") before its cause. So a batch is run and read with the
// driver's own handle and functions, which the manager hands out (SQL_DRIVER_HSTMT) and which are resolved in the
// driver library the manager has already loaded: dlsym on the global scope would find the manager's functions of
// the same names, which do not know the driver's handle.

#include "dataaccess/odbc_handles.h"

#include <optional>

namespace dataaccess {

struct StatementCalls {
  decltype(&SQLExecDirectW) execDirect;
  decltype(&SQLMoreResults) moreResults;
  decltype(&SQLNumResultCols) numResultCols;
  decltype(&SQLDescribeColW) describeCol;
  decltype(&SQLFetch) fetch;
  decltype(&SQLGetData) getData;
  GetDiagRecW getDiagRec;
  GetDiagFieldW getDiagField;
};

// The driver manager's functions, for a statement in the manager's hands.
const StatementCalls& managerCalls();

struct DriverStatement {
  const StatementCalls* calls;
  SQLHSTMT handle;
};

// The driver's handle for the manager's statement and the driver's functions, or no value when the driver cannot
// be reached this way (then the rest of the batch is lost, as it would be without this).
std::optional<DriverStatement> driverStatement(SQLHDBC connection, SQLHSTMT managerStatement);

}  // namespace dataaccess
