#pragma once
// The verify batch on one server: sent once, each database's record reported as the messages settle it.

#include "cli/command_line.h"
#include "cli/database_tally.h"
#include "cli/failure.h"
#include "cli/output.h"
#include "cli/record.h"
#include "maintenance/selected_database_list.h"

#include <functional>
#include <vector>

namespace dataaccess {
class Query;
}

namespace cli {

struct VerifyJob {
  const Command& command;
  const ServerOutput& output;
  std::function<void(Record)> report;  // fills in the server and the action, and writes the JSON line
  std::function<void(const dataaccess::ServerMessage&)> show;
};

// names: the databases as given, items the same as the batch's list. The tally counts a database without a full
// backup or with a broken chain among the refused, with the batch's words. Errors of the data-access layer from
// before the batch reached the server pass through.
ExitCode verifyDatabases(dataaccess::Query& query, const QStringList& names,
                         std::vector<maintenance::CheckListItem> items, const VerifyJob& job, DatabaseTally& tally);

}  // namespace cli
