#pragma once
// A raw TCP client for the wire tests, to send what no real client would.

#include <optional>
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
  // The payload of the next TDS message (its packets up to EOM); nothing when the server closed or sent nothing
  // within the time given.
  std::optional<std::vector<unsigned char>> receiveMessage(int milliseconds);
  // True when the server closes the connection within the time given (whatever it sent before).
  bool closedByServer(int milliseconds);
  void close();

 private:
  int fd_ = -1;
};

}  // namespace wiretest
