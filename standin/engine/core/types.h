#pragma once
// The values, columns, messages and options that the engine and the TDS layer share, and the reply interface
// through which a running batch reports its results and messages. Text is UTF-8 throughout; the TDS layer
// converts to and from UTF-16 on the wire.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace standin {

enum class SqlType { NVarChar, VarChar, Int, SmallInt, TinyInt, BigInt, Bit, DateTime };

struct Column {
  std::string name;
  SqlType type = SqlType::NVarChar;
  int length = 128;  // characters, for the string types; 0 = max
};

// Milliseconds since 1970-01-01 00:00:00, in the server's local time (the server has no time zone).
struct DateTime {
  int64_t millis = 0;
};
inline constexpr int64_t DayMillis = 86'400'000;
// DATETIME counts days from 1900-01-01, as its wire form and the conversion of an integer do.
inline constexpr int64_t DaysFrom1900To1970 = 25567;

using Value = std::variant<std::monostate, std::string, int64_t, DateTime>;  // monostate is NULL

struct Message {
  int number = 0;
  int state = 1;
  int severity = 0;  // 0–10: informational; 11 and up: an error
  std::string text;
  int line = 1;
  std::string procedure;
};

// The DONE token that ends a statement: top level, inside a procedure or dynamic batch, or the end of a
// procedure call.
enum class DoneKind { Done, DoneInProc, DoneProc };

class Reply {
 public:
  virtual ~Reply() = default;
  virtual void columns(const std::vector<Column>& columns) = 0;
  virtual void row(const std::vector<Value>& values) = 0;
  virtual void message(const Message& message) = 0;
  virtual void returnStatus(int32_t status) = 0;
  // The end of a statement. The TDS layer adds the MORE and ATTN bits itself.
  virtual void done(DoneKind kind, bool error, std::optional<int64_t> rowCount) = 0;
  virtual void databaseChanged(const std::string& newDatabase, const std::string& oldDatabase) = 0;
  // True once the client has asked to cancel the running batch. The engine asks between statements and while it
  // waits (WAITFOR, the configured delays), and then stops the batch at once.
  virtual bool cancelled() = 0;
};

// What the TDS layer knows of a client's connection and its login, as sys.dm_exec_connections and
// sys.dm_exec_sessions show it. The names are as LOGIN7 gave them; the addresses in their printed form.
struct ConnectionFacts {
  bool encrypted = false;          // everything after the login travels inside TLS
  std::string authScheme = "SQL";  // a SQL login's; a Windows login's mechanism: "KERBEROS", "NTLM"
  std::string hostName = {};
  std::string programName = {};
  int64_t hostProcessId = 0;
  std::string clientInterface = {};  // the client library's own name for itself, such as "DB-Library" or "ODBC"
  std::string clientAddress = {};
  int clientPort = 0;
  std::string localAddress = {};
  int localPort = 0;
};

// One session and the connection it came over: a row of sys.dm_exec_connections and of sys.dm_exec_sessions.
struct SessionConnection {
  int spid = 0;
  ConnectionFacts facts;
  int64_t connectTime = 0;  // GETDATE() when the session was opened
  std::string login = {};
  std::string database = {};  // the current one, as it stands when the row is read
};

struct ServerOptions {
  std::filesystem::path stateDir;
  bool seedDemo = false;
  std::optional<std::string> clock;          // "YYYY-MM-DD hh:mm:ss": GETDATE() starts there and runs on
  std::map<std::string, double> delays;      // "backup", "shrink", "alter" → seconds per statement
  std::optional<std::string> instanceName;   // a named instance's; none: the default instance
  bool hadrEnabled = false;                  // Always On availability groups (SERVERPROPERTY('IsHadrEnabled'))
};

// A state folder that cannot be read or used; what() names the file.
class StateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace standin
