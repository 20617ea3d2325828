#pragma once
// What a session keeps from one statement to the next, and where a running statement stands in its batch.

#include <map>
#include <memory>
#include <string>

#include "engine/evaluation/evaluator.h"

namespace standin {

struct Cursor {
  std::string name;
  bool scroll = false;
  std::shared_ptr<Query> select;
  bool open = false;
  RowSet rows;  // fixed when the cursor is opened
  int64_t position = -1;
};

using Cursors = std::map<std::string, Cursor>;  // by lower-case name

// The variables and LOCAL cursors of one batch: the outer batch, or a dynamic batch with its own. They go with
// the batch, however it ends.
struct Scope {
  Variables vars;
  Cursors cursors;
};

// Where a running statement stands: its reply, its variables, how deep in dynamic batches it runs, its line.
struct Frame {
  Reply& reply;
  Scope& scope;
  int depth = 0;
  int line = 1;
  DoneKind doneKind() const { return depth == 0 ? DoneKind::Done : DoneKind::DoneInProc; }
};

struct SessionState {
  std::string login;
  std::string database;  // the current one
  SessionValues values;
  bool nocount = false;
  int codePage = 1252;  // the server's, read when a batch starts
  // GLOBAL cursors belong to the connection and outlive a batch that stops before it deallocates them, as SQL
  // Server's do.
  Cursors cursors;
};

}  // namespace standin
