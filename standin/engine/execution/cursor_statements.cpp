#include "engine/execution/cursor_statements.h"

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

// A name finds the batch's LOCAL cursor first, unless GLOBAL asks for the connection's.
Cursor& findCursor(const std::string& name, bool global, const StatementContext& c) {
  std::string key = text::lower(name);
  if (!global)
    if (auto it = c.frame.scope.cursors.find(key); it != c.frame.scope.cursors.end()) return it->second;
  auto it = c.session.cursors.find(key);
  if (it == c.session.cursors.end()) raise(message(messages::CursorMissing, {name}));
  return it->second;
}

}  // namespace

void declareCursor(const DeclareCursorS& statement, const StatementContext& context) {
  std::string key = text::lower(statement.name);
  Cursors& cursors = statement.local ? context.frame.scope.cursors : context.session.cursors;
  if (cursors.count(key)) raise(message(messages::CursorExists, {statement.name}));
  Cursor cursor;
  cursor.name = statement.name;
  cursor.scroll = statement.scroll;
  cursor.select = statement.select;
  cursors[key] = std::move(cursor);
  context.session.values.rowCount = 0;
}

void cursorStatement(const CursorS& statement, const StatementContext& context) {
  Cursor& cursor = findCursor(statement.cursor, statement.global, context);
  context.session.values.rowCount = 0;
  switch (statement.kind) {
    case StmtKind::Open:
      if (cursor.open) raise(message(messages::CursorAlreadyOpen));
      cursor.rows = context.evaluator().query(*cursor.select);
      cursor.open = true;
      cursor.position = -1;
      context.session.values.rowCount = static_cast<int64_t>(cursor.rows.rows.size());
      return;
    case StmtKind::Close:
      if (!cursor.open) raise(message(messages::CursorNotOpenToClose));
      cursor.open = false;
      cursor.rows = {};
      return;
    default: {
      std::string key = text::lower(statement.cursor);
      if (statement.global || context.frame.scope.cursors.erase(key) == 0) context.session.cursors.erase(key);
      return;
    }
  }
}

void fetch(const FetchS& statement, const StatementContext& context) {
  Cursor& cursor = findCursor(statement.cursor, statement.global, context);
  if (!cursor.open) raise(message(messages::CursorNotOpen));
  if (!cursor.scroll && statement.direction != "NEXT")
    raise(message(messages::FetchForwardOnly, {statement.direction}));
  if (!statement.into.empty() && statement.into.size() != cursor.rows.columns.size())
    raise(message(messages::FetchIntoCount));
  int64_t n = static_cast<int64_t>(cursor.rows.rows.size());
  int64_t offset = 0;
  if (statement.offset) {
    Datum o = convert(context.eval(*statement.offset), {SqlType::BigInt, 0, false}, context.codePage());
    offset = o.isNull() ? 0 : o.integer();
  }
  int64_t p = cursor.position;
  if (statement.direction == "NEXT") p = p + 1;
  else if (statement.direction == "PRIOR") p = p - 1;
  else if (statement.direction == "FIRST") p = 0;
  else if (statement.direction == "LAST") p = n - 1;
  else if (statement.direction == "ABSOLUTE") p = offset > 0 ? offset - 1 : offset < 0 ? n + offset : -1;
  else p = p + offset;
  bool found = p >= 0 && p < n;
  // Past either end the cursor rests just outside the rows, so that a step back or forth finds the last or first.
  cursor.position = found ? p : p < 0 ? -1 : n;
  context.session.values.fetchStatus = found ? 0 : -1;
  context.session.values.rowCount = found ? 1 : 0;
  if (statement.into.empty()) {
    std::vector<Column> columns;
    for (const auto& col : cursor.rows.columns) columns.push_back({col.name, col.type.type, col.type.length});
    context.frame.reply.columns(columns);
    if (found) {
      std::vector<Value> values;
      for (const auto& d : cursor.rows.rows[static_cast<size_t>(p)]) values.push_back(d.value);
      context.frame.reply.row(values);
    }
    return;
  }
  if (!found) return;
  const auto& row = cursor.rows.rows[static_cast<size_t>(p)];
  for (size_t i = 0; i < statement.into.size(); i++) context.assign(statement.into[i], row[i]);
}

}  // namespace standin
