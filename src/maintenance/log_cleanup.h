#pragma once

#include "maintenance/messages.h"
#include "maintenance/selected_database_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {
class Query;
}

namespace maintenance {

// The one-line batch that, for every database of the list, switches it to SIMPLE, shrinks its log file (file_id 2)
// and sets it to FULL, walking the databases with a server-side cursor. A database whose log file is not found is
// refused with an error of the batch's own (severity 16, naming it), and none of its statements run; the walk goes
// on with the next.
std::u16string LogCleanupBatch(std::u16string_view selectedDatabaseList);

// Cleans the logs of the checked databases in one execution of query. Errors of the data-access layer pass through.
// The items are let go once the batch is composed: given as a temporary, the names are not held while the server
// works.
void runLogCleanup(dataaccess::Query& query, std::vector<CheckListItem> items);

// The window's cleanup: runLogCleanup, and the text to show: LogCleanupSucceeded, or, when the server has no
// database of some checked names, which they are (logsNotCleaned). Errors of the data-access layer pass through.
std::u16string cleanLogs(dataaccess::Query& query, std::vector<CheckListItem> items);

}  // namespace maintenance
