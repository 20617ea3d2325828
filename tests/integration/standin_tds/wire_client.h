#pragma once
// What the wire tests need beyond the shared OdbcClient: a raw TCP socket for bad input, and the stand-in
// executable for tests of the program itself.

#include <string>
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

// The standin program next to this test program in the build tree.
std::string standinExecutable();

// A standin started with arguments of the test's choosing (StandinServer starts it with a fixed set), on a free
// port with its own state folder; stopped with SIGTERM when the object goes.
class OwnStandin {
 public:
  explicit OwnStandin(const std::vector<std::string>& extraArguments);
  ~OwnStandin();
  OwnStandin(const OwnStandin&) = delete;
  OwnStandin& operator=(const OwnStandin&) = delete;

  int port() const { return port_; }
  const std::string& stateDir() const { return stateDir_; }
  std::string connectionString() const;
  // Sends SIGTERM and returns the exit code; -1 when it did not end within 5 s.
  int terminate();

 private:
  std::string stateDir_;
  long pid_ = -1;
  int port_ = 0;
};

}  // namespace wiretest
