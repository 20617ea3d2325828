#pragma once

#include "maintenance/database_runs.h"
#include "maintenance/selected_database_list.h"

#include <functional>
#include <string>
#include <vector>

namespace dataaccess {
class Query;
}

namespace maintenance {

// Runs a maintenance batch of the checked items with run, which executes it once on query, and tells from the
// server's messages which of the checked names the batch found no database of (DatabaseRuns), as they were
// checked. The query's message observer is taken for the execution and left empty after it. Errors of run pass
// through: a refusal is the data-access layer's error, shown as it is.
std::vector<std::u16string> namesNotFound(dataaccess::Query& query, Batch batch, std::vector<CheckListItem> items,
                                          const std::function<void(std::vector<CheckListItem>)>& run);

}  // namespace maintenance
