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

void declareCursor(const DeclareCursorS& s, const StatementContext& c) {
  std::string key = text::lower(s.name);
  Cursors& cursors = s.local ? c.frame.scope.cursors : c.session.cursors;
  if (cursors.count(key)) raise(message(messages::CursorExists, {s.name}));
  Cursor cursor;
  cursor.name = s.name;
  cursor.scroll = s.scroll;
  cursor.select = s.select;
  cursors[key] = std::move(cursor);
  c.session.values.rowCount = 0;
}

void cursorStatement(const CursorS& s, const StatementContext& c) {
  Cursor& cursor = findCursor(s.cursor, s.global, c);
  c.session.values.rowCount = 0;
  switch (s.kind) {
    case StmtKind::Open:
      if (cursor.open) raise(message(messages::CursorAlreadyOpen));
      cursor.rows = c.evaluator().query(*cursor.select);
      cursor.open = true;
      cursor.position = -1;
      c.session.values.rowCount = static_cast<int64_t>(cursor.rows.rows.size());
      return;
    case StmtKind::Close:
      if (!cursor.open) raise(message(messages::CursorNotOpenToClose));
      cursor.open = false;
      cursor.rows = {};
      return;
    default: {
      std::string key = text::lower(s.cursor);
      if (s.global || c.frame.scope.cursors.erase(key) == 0) c.session.cursors.erase(key);
      return;
    }
  }
}

void fetch(const FetchS& s, const StatementContext& c) {
  Cursor& cursor = findCursor(s.cursor, s.global, c);
  if (!cursor.open) raise(message(messages::CursorNotOpen));
  if (!cursor.scroll && s.direction != "NEXT") raise(message(messages::FetchForwardOnly, {s.direction}));
  if (!s.into.empty() && s.into.size() != cursor.rows.columns.size()) raise(message(messages::FetchIntoCount));
  int64_t n = static_cast<int64_t>(cursor.rows.rows.size());
  int64_t offset = 0;
  if (s.offset) {
    Datum o = convert(c.eval(*s.offset), {SqlType::BigInt, 0, false}, c.codePage());
    offset = o.isNull() ? 0 : o.integer();
  }
  int64_t p = cursor.position;
  if (s.direction == "NEXT") p = p + 1;
  else if (s.direction == "PRIOR") p = p - 1;
  else if (s.direction == "FIRST") p = 0;
  else if (s.direction == "LAST") p = n - 1;
  else if (s.direction == "ABSOLUTE") p = offset > 0 ? offset - 1 : offset < 0 ? n + offset : -1;
  else p = p + offset;
  bool found = p >= 0 && p < n;
  // Past either end the cursor rests just outside the rows, so that a step back or forth finds the last or first.
  cursor.position = found ? p : p < 0 ? -1 : n;
  c.session.values.fetchStatus = found ? 0 : -1;
  c.session.values.rowCount = found ? 1 : 0;
  if (s.into.empty()) {
    std::vector<Column> columns;
    for (const auto& col : cursor.rows.columns) columns.push_back({col.name, col.type.type, col.type.length});
    c.frame.reply.columns(columns);
    if (found) {
      std::vector<Value> values;
      for (const auto& d : cursor.rows.rows[static_cast<size_t>(p)]) values.push_back(d.value);
      c.frame.reply.row(values);
    }
    return;
  }
  if (!found) return;
  const auto& row = cursor.rows.rows[static_cast<size_t>(p)];
  for (size_t i = 0; i < s.into.size(); i++) c.assign(s.into[i], row[i]);
}

}  // namespace standin
