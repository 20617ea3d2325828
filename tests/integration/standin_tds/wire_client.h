#pragma once
// What the wire tests need beyond the shared OdbcClient: a statement with a query time-out and its SQLSTATEs, a raw
// TCP socket for bad input, and the stand-in executable for tests of the program itself.

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace wiretest {

struct Outcome {
  SQLRETURN rc = SQL_SUCCESS;
  std::vector<std::string> states;  // SQLSTATE of every diagnostic record
  std::string texts;
};

// One ODBC connection through FreeTDS.
class TimedConnection {
 public:
  explicit TimedConnection(const std::string& connectionString);
  ~TimedConnection();
  TimedConnection(const TimedConnection&) = delete;
  TimedConnection& operator=(const TimedConnection&) = delete;

  // Runs the batch with a query time-out and reads it to its end.
  Outcome run(const std::string& batch, int timeoutSeconds);

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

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
