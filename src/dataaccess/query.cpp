#include "dataaccess/query.h"

#include "dataaccess/batch_reader.h"
#include "dataaccess/connect_target.h"
#include "dataaccess/driver_connect.h"
#include "dataaccess/error.h"
#include "dataaccess/messages.h"
#include "dataaccess/odbc_handles.h"
#include "text/strings.h"
#include "text/wipe.h"

#include <algorithm>

namespace dataaccess {
namespace {

// An ODBC connection to the server; disconnects when it goes.
class OdbcConnection {
 public:
  explicit OdbcConnection(const OdbcConnectTarget& target) : handle_(SQL_HANDLE_DBC, environment()) {
    check(SQLSetConnectAttr(handle_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(SQLULEN(target.loginTimeoutSeconds)), 0),
          SQL_HANDLE_DBC, handle_.get());
    sockets_ = connectDriver(handle_.get(), target);
  }
  ~OdbcConnection() { SQLDisconnect(handle_.get()); }
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  SQLHDBC get() const { return handle_.get(); }
  const ConnectionSockets& sockets() const { return sockets_; }

 private:
  OdbcHandle handle_;
  ConnectionSockets sockets_;
};

}  // namespace

void initializeEnvironment() { environment(); }

struct Query::State {
  PasswordPrompt passwordPrompt;
  MessageObserver messageObserver;
  std::u16string connectionString;
  std::vector<std::u16string> sql;
  int commandTimeout = 30;
  // What the first successful connection was made with: a dropped connection is made again from it, and a data
  // link file changed since is not read again. It is the one copy of the password that the query keeps (a prompted
  // one could not be had again without asking), wiped when the query forgets it.
  std::optional<OdbcConnectTarget> established;
  std::unique_ptr<OdbcConnection> connection;
  bool open = false;
  ResultTable result;
  size_t row = 0;

  ~State() {
    forgetConnection();
    text::wipe(connectionString);
  }

  void forgetConnection() {
    connection.reset();
    if (established) text::wipe(established->connectionString);
    established.reset();
  }

  BatchOutcome run(bool keepFirstRows);
};

BatchOutcome Query::State::run(bool keepFirstRows) {
  if (text::trimmed(connectionString).empty()) throw Error(messages::missingConnection());
  if (!connection && established) {
    // The connection this query had was lost: say so, whatever stands in the way of making it again.
    try {
      connection = std::make_unique<OdbcConnection>(*established);
    } catch (const Error& e) {
      throw Error(messages::reconnectFailed(e.message()), e.sqlState(), e.nativeError());
    }
  } else if (!connection) {
    OdbcConnectTarget target = resolveConnectTarget(connectionString, registeredDrivers(), passwordPrompt);
    const text::WipeOnExit wipeTarget(target.connectionString);
    connection = std::make_unique<OdbcConnection>(target);
    established = std::move(target);
  }
  BatchOutcome outcome;
  std::optional<BatchWatch> watch;
  // Whether the server's end of the connection cut the batch short, the watch stopped at the batch's end.
  const auto closedByServer = [&] {
    const bool closed = watch && watch->serverClosed();
    watch.reset();
    return closed;
  };
  try {
    OdbcHandle statement(SQL_HANDLE_STMT, connection->get());
    check(SQLSetStmtAttr(statement.get(), SQL_ATTR_QUERY_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(SQLULEN(std::max(commandTimeout, 0))), 0),
          SQL_HANDLE_STMT, statement.get());
    // A text of one line, as every batch of the tool's is, goes to the driver as it stands: the batch of 32,767
    // checked names is 0.9 MB, and the driver makes copies of its own.
    const std::u16string joined = sql.size() == 1 ? std::u16string() : text::join(sql, u"\n");
    const std::u16string_view batch = sql.size() == 1 ? std::u16string_view(sql.front()) : std::u16string_view(joined);
    watch.emplace(connection->sockets());
    outcome = runBatch(connection->get(), statement.get(), batch, keepFirstRows, messageObserver);
  } catch (const Error& e) {
    const bool closed = closedByServer();
    if (!closed && !connectionDead(connection->get())) throw;
    connection.reset();
    if (closed) throw Error(messages::closedByServerDuringBatch(), e.sqlState(), e.nativeError());
    throw Error(messages::connectionLost(e.message()), e.sqlState(), e.nativeError());
  }
  if (closedByServer()) {
    connection.reset();
    throw Error(messages::closedByServerDuringBatch());
  }
  // A broken connection fails this call; the next one connects again. The driver's own text for it can be as
  // little as "Unknown error", so the message says what happened.
  if (connectionDead(connection->get())) {
    connection.reset();
    throw outcome.error ? Error(messages::connectionLost(outcome.error->message()), outcome.error->sqlState(),
                                outcome.error->nativeError())
                        : Error(messages::connectionLost({}));
  }
  if (outcome.error) throw *outcome.error;
  return outcome;
}

Query::Query(PasswordPrompt prompt) : d_(std::make_unique<State>()) { setPasswordPrompt(std::move(prompt)); }
Query::~Query() = default;

void Query::setPasswordPrompt(PasswordPrompt prompt) { d_->passwordPrompt = std::move(prompt); }

void Query::setMessageObserver(MessageObserver observer) { d_->messageObserver = std::move(observer); }

bool Query::hasConnected() const { return d_->established.has_value(); }

const std::u16string& Query::connectionString() const { return d_->connectionString; }

void Query::setConnectionString(std::u16string_view value) {
  if (value == d_->connectionString) return;
  if (d_->open) throw Error(messages::isOpen());
  // The value may be an init string with a password in it.
  text::wipe(d_->connectionString);
  d_->connectionString = value;
  d_->forgetConnection();
}

const std::vector<std::u16string>& Query::sql() const { return d_->sql; }

void Query::clearSql() {
  close();
  d_->sql.clear();
}

void Query::addSql(std::u16string line) {
  close();
  d_->sql.push_back(std::move(line));
}

int Query::commandTimeout() const { return d_->commandTimeout; }
void Query::setCommandTimeout(int seconds) { d_->commandTimeout = seconds; }

bool Query::isOpen() const { return d_->open; }

void Query::open() {
  if (d_->open) return;
  BatchOutcome outcome = d_->run(true);
  if (!outcome.firstRows) throw Error(messages::noResultSet());
  d_->result = std::move(*outcome.firstRows);
  d_->row = 0;
  d_->open = true;
}

void Query::close() {
  d_->open = false;
  d_->result = {};
  d_->row = 0;
}

void Query::first() {
  if (!d_->open) throw Error(messages::notOpen());
  d_->row = 0;
}

bool Query::eof() const { return !d_->open || d_->row >= d_->result.rowCount(); }

void Query::next() {
  if (!d_->open) throw Error(messages::notOpen());
  if (d_->row < d_->result.rowCount()) ++d_->row;
}

std::u16string Query::fieldByName(std::u16string_view name) const {
  if (!d_->open) throw Error(messages::notOpen());
  const auto& columns = d_->result.columns;
  const auto column = std::find_if(columns.begin(), columns.end(),
                                   [&](const std::u16string& c) { return text::equalsIgnoringCase(c, name); });
  if (column == columns.end()) throw Error(messages::noSuchField(name));
  if (eof()) throw Error(messages::noCurrentRow());
  return std::u16string(d_->result.value(d_->row, size_t(column - columns.begin())));
}

void Query::execSQL() { d_->run(false); }

}  // namespace dataaccess
