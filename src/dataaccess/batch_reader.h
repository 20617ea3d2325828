#pragma once
// Running one batch on a statement and reading every result and message it produces, to the end.

#include "dataaccess/error.h"
#include "dataaccess/odbc_handles.h"
#include "dataaccess/server_message.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {

struct ResultTable {
  std::vector<std::u16string> columns;            // names exactly as the server sent them
  std::vector<std::vector<std::u16string>> rows;  // NULL reads as the empty text
};

struct BatchOutcome {
  std::optional<ResultTable> firstRows;  // the batch's first row set, when asked for and there was one
  std::optional<Error> error;            // the batch's first failing step
};

// Errors do not stop the reading: the server goes on with the batch, and so must the reading, or the statement's
// release would cancel what the server has not run yet. observer, when set, is told of every message and error
// of each step as soon as the driver has read that step.
BatchOutcome runBatch(SQLHDBC connection, SQLHSTMT statement, std::u16string_view text, bool keepFirstRows,
                      const MessageObserver& observer = {});

// Whether the driver has found the connection broken.
bool connectionDead(SQLHDBC connection);

}  // namespace dataaccess
