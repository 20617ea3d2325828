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

}  // namespace wiretest
