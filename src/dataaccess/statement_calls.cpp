#include "dataaccess/driver_statement.h"

namespace dataaccess {

const StatementCalls& managerCalls() {
  static const StatementCalls calls{&SQLExecDirectW, &SQLMoreResults, &SQLNumResultCols, &SQLDescribeColW,
                                    &SQLFetch,       &SQLGetData,     &SQLGetDiagRecW,   &SQLGetDiagFieldW};
  return calls;
}

}  // namespace dataaccess
