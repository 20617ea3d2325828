// Server-side cursors: GLOBAL ones belong to the connection, LOCAL ones to the batch that declares them; their rows
// are fixed when they are opened.

#include "session.h"
#include "text.h"

namespace standin {

void SessionImpl::declareCursor(const DeclareCursorS& s, Frame& frame) {
  std::string key = text::lower(s.name);
  auto& cursors = s.local ? frame.scope.cursors : cursors_;
  if (cursors.count(key)) fail(frame, message(messages::cursorExists, {s.name}));
  Cursor c;
  c.name = s.name;
  c.scroll = s.scroll;
  c.select = s.select;
  cursors[key] = std::move(c);
  rowCount_ = 0;
}

// A name finds the batch's LOCAL cursor first, unless GLOBAL asks for the connection's.
Cursor& SessionImpl::findCursor(const std::string& name, bool global, Frame& frame) {
  std::string key = text::lower(name);
  if (!global)
    if (auto it = frame.scope.cursors.find(key); it != frame.scope.cursors.end()) return it->second;
  auto it = cursors_.find(key);
  if (it == cursors_.end()) fail(frame, message(messages::cursorMissing, {name}));
  return it->second;
}

void SessionImpl::cursorStatement(const CursorS& s, Frame& frame) {
  Cursor& c = findCursor(s.cursor, s.global, frame);
  rowCount_ = 0;
  switch (s.kind) {
    case StmtKind::Open: {
      if (c.open) fail(frame, message(messages::cursorAlreadyOpen));
      c.rows = query(*c.select, frame, nullptr);
      c.open = true;
      c.position = -1;
      rowCount_ = static_cast<int64_t>(c.rows.rows.size());
      return;
    }
    case StmtKind::Close:
      if (!c.open) fail(frame, message(messages::cursorNotOpenToClose));
      c.open = false;
      c.rows = {};
      return;
    default:
      if (s.global || frame.scope.cursors.erase(text::lower(s.cursor)) == 0) cursors_.erase(text::lower(s.cursor));
      return;
  }
}

void SessionImpl::fetch(const FetchS& s, Frame& frame) {
  Cursor& c = findCursor(s.cursor, s.global, frame);
  if (!c.open) fail(frame, message(messages::cursorNotOpen));
  if (!c.scroll && s.direction != "NEXT")
    fail(frame, message(messages::fetchForwardOnly, {s.direction}));
  if (!s.into.empty() && s.into.size() != c.rows.columns.size())
    fail(frame, message(messages::fetchIntoCount));
  int64_t n = static_cast<int64_t>(c.rows.rows.size());
  int64_t offset = 0;
  if (s.offset) {
    Datum o = convert(eval(*s.offset, frame, nullptr), {SqlType::BigInt, 0, false}, codePage_);
    offset = o.isNull() ? 0 : o.integer();
  }
  int64_t p = c.position;
  if (s.direction == "NEXT") p = p + 1;
  else if (s.direction == "PRIOR") p = p - 1;
  else if (s.direction == "FIRST") p = 0;
  else if (s.direction == "LAST") p = n - 1;
  else if (s.direction == "ABSOLUTE") p = offset > 0 ? offset - 1 : offset < 0 ? n + offset : -1;
  else p = p + offset;
  bool found = p >= 0 && p < n;
  c.position = p < -1 ? -1 : p > n ? n : p;
  if (!found && p >= n) c.position = n;
  if (!found && p < 0) c.position = -1;
  fetchStatus_ = found ? 0 : -1;
  rowCount_ = found ? 1 : 0;
  if (s.into.empty()) {
    std::vector<Column> columns;
    for (const auto& col : c.rows.columns) columns.push_back({col.name, col.type.type, col.type.length});
    frame.reply.columns(columns);
    if (found) {
      std::vector<Value> values;
      for (const auto& d : c.rows.rows[static_cast<size_t>(p)]) values.push_back(d.value);
      frame.reply.row(values);
    }
    return;
  }
  if (!found) return;
  const auto& row = c.rows.rows[static_cast<size_t>(p)];
  for (size_t i = 0; i < s.into.size(); i++) assign(variable(s.into[i], frame), row[i]);
}

}  // namespace standin
