#include "dataaccess/connection_watch.h"

// Where the system's own driver manager and drivers serve the connection (Windows), they end a closed connection
// themselves: nothing is watched.

namespace dataaccess {

SocketSnapshot::SocketSnapshot() = default;
ConnectionSockets::ConnectionSockets(const SocketSnapshot&) {}
bool ConnectionSockets::serverClosed() const { return false; }
void ConnectionSockets::reset() const {}
BatchWatch::BatchWatch(const ConnectionSockets& sockets) : sockets_(sockets) {}
BatchWatch::~BatchWatch() = default;
void BatchWatch::watch() {}

}  // namespace dataaccess
