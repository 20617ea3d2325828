#include "dataaccess/private_freetds_conf.h"

#include "dataaccess/error.h"
#include "dataaccess/messages.h"

namespace dataaccess {

// On Windows FreeTDS is not pointed at a file of the connection's own: under Wine the driver is the host's, which
// reads the host's environment and not this program's, and Microsoft's drivers take the certificate check from the
// connection string. A certificate that must be checked through FreeTDS is refused here rather than left unchecked.
PrivateFreeTdsConf::PrivateFreeTdsConf(const ServerAddress&) { throw Error(messages::privateConfUnavailable()); }

PrivateFreeTdsConf::~PrivateFreeTdsConf() = default;

FreeTdsConfInUse::FreeTdsConfInUse(const PrivateFreeTdsConf&) {}

FreeTdsConfInUse::~FreeTdsConfInUse() = default;

// Nothing here changes the process's environment while connections are made.
FreeTdsConfUnchanged::FreeTdsConfUnchanged() {}

}  // namespace dataaccess
