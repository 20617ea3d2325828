#include "dataaccess/connect_diagnosis.h"

#include "dataaccess/connect_error.h"

namespace dataaccess {

// No further diagnosis: the driver's records say what there is to say.
Error diagnosedConnectError(const std::vector<DiagRecord>& records, const OdbcConnectTarget& target) {
  return connectError(records, target.server, target.loginTimeoutSeconds);
}

}  // namespace dataaccess
