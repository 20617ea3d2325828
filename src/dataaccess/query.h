#pragma once
// The query object every database action goes through: a connection string, SQL text as lines, opening with the
// whole first result read into memory, and executing a batch to its very end.

#include "dataaccess/password_prompt.h"
#include "dataaccess/server_message.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {

// Makes the process's ODBC environment; the application calls it once at start-up (later calls do nothing).
void initializeEnvironment();

class Query {
 public:
  explicit Query(PasswordPrompt prompt = {});
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Asked when connecting through a data link that names a login without a saved password; without one,
  // connecting through such a link ends in SilentAbort.
  void setPasswordPrompt(PasswordPrompt prompt);

  // Told of every message and error the server sends while a text runs, each step as soon as it has been read,
  // for a caller that shows them as they come; the window sets none.
  void setMessageObserver(MessageObserver observer);

  // Whether a connection has been made since the connection string was set (it may have been lost since).
  bool hasConnected() const;

  const std::u16string& connectionString() const;
  // Only while closed. Setting the value already held keeps the connection; another value drops it.
  // "FILE NAME=path" takes the provider and properties from that data link file, "Provider=…;…" from the string;
  // anything else is an ODBC connection string, passed to the driver manager as it stands.
  void setConnectionString(std::u16string_view value);

  // The lines, joined by line breaks, are the text that runs.
  const std::vector<std::u16string>& sql() const;
  // Changing the SQL text closes the query when it is open. A line given as a temporary is kept, not copied.
  void clearSql();
  void addSql(std::u16string line);

  int commandTimeout() const;  // seconds; 30 unless set
  void setCommandTimeout(int seconds);

  bool isOpen() const;
  // Connects when there is no connection yet, runs the text and reads its first result whole.
  void open();
  void close();
  void first();
  bool eof() const;
  void next();
  // The current row's value of the named column, as text (NULL reads as the empty text).
  std::u16string fieldByName(std::u16string_view name) const;

  // Connects when there is no connection yet, runs the text once and reads every result and message to the end;
  // an error the server reports anywhere in the batch becomes this call's Error.
  void execSQL();

 private:
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace dataaccess
