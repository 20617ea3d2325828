#pragma once
// A raw TCP client for the wire tests, to send what no real client would.

#include <vector>

namespace wiretest {

// A plain TCP client of 127.0.0.1:port.
class RawSocket {
 public:
  explicit RawSocket(int port);
  ~RawSocket();
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  void send(const std::vector<unsigned char>& bytes);
  // True when the server closes the connection within the time given (whatever it sent before).
  bool closedByServer(int milliseconds);
  void close();

 private:
  int fd_ = -1;
};

}  // namespace wiretest
