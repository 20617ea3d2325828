#include "dataaccess/driver_statement.h"

namespace dataaccess {

// Outside unixODBC the driver's own functions are not reached past the manager: a batch whose first result is an
// error is read as far as the manager reads it.
std::optional<DriverStatement> driverStatement(SQLHDBC, SQLHSTMT) { return std::nullopt; }

}  // namespace dataaccess
