#pragma once
// The two ends of a connected socket as sys.dm_exec_connections shows them: the address in its printed form and
// the port.

#include <string>

namespace standin::tds {

struct SocketEnd {
  std::string address;  // empty when the socket's end could not be read
  int port = 0;
};

SocketEnd peerEnd(int fd);
SocketEnd localEnd(int fd);

}  // namespace standin::tds
