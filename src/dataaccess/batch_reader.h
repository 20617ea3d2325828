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

// A row set. Every value stands in one buffer, row after row, found by where it ends: a listing of 32,767 names is
// then a few allocations rather than some 100,000, at a third of their memory.
struct ResultTable {
  std::vector<std::u16string> columns;  // names exactly as the server sent them
  std::u16string values;                // NULL reads as the empty text
  std::vector<size_t> valueEnds;        // one for each value, row after row

  size_t rowCount() const { return columns.empty() ? 0 : valueEnds.size() / columns.size(); }
  std::u16string_view value(size_t row, size_t column) const {
    const size_t index = row * columns.size() + column;
    const size_t begin = index == 0 ? 0 : valueEnds[index - 1];
    return std::u16string_view(values).substr(begin, valueEnds[index] - begin);
  }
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
