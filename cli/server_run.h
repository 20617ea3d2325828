#pragma once
// The work on one server: one login, the listing or one maintenance batch (after its own listing for
// --user-databases), printed as the server answers, each database's record reported as it ends.

#include "cli/command_line.h"
#include "cli/database_tally.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/password_source.h"
#include "cli/record.h"

#include <functional>
#include <vector>

namespace cli {

struct ServerJob {
  const Command& command;
  QString dataLinkFile;
  QString server;  // its name in the output, the report and the metrics
  const ServerOutput& output;
  const PasswordSource& passwords;
  bool severalServers = false;  // a closing line even when it could not be reached
};

struct ServerResult {
  ExitCode exitCode = AllDone;
  bool loginRefused = false;    // no connection, because the server refused the login
  std::vector<Record> records;  // in the order reported
  DatabaseTally tally;          // of a maintenance batch
  int listed = 0;               // of the listing
};

// Everything goes to the job's output; nothing is thrown.
ServerResult runServer(const ServerJob& job);

}  // namespace cli
