#include "engine/evaluation/select.h"

#include <algorithm>

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

bool containsAggregate(const Expr& e) {
  if (e.kind == ExprKind::CountStar || (e.kind == ExprKind::Function && isAggregate(e.function))) return true;
  for (const auto& a : e.args)
    if (a && containsAggregate(*a)) return true;
  if (e.operand && containsAggregate(*e.operand)) return true;
  if (e.elseExpr && containsAggregate(*e.elseExpr)) return true;
  return false;
}

std::string qualifiedName(const TableRef& r) {
  std::string out;
  if (r.hasDatabase) out = r.database + ".";
  if (r.hasDatabase || !r.schema.empty()) out += r.schema + ".";
  return out + r.object;
}

}  // namespace

SelectQuery::SelectQuery(Evaluator& evaluator, const Query& select, const RowContext* outer)
    : evaluator_(evaluator), s_(select), outer_(outer), codePage_(evaluator.context().codePage) {}

std::vector<std::vector<Datum>> SelectQuery::rows(std::vector<ViewColumn>& columns, bool assigning) {
  readSource();
  std::vector<const Row*> kept = filtered();
  bool aggregating = false;
  for (const auto& item : s_.items)
    if (item.expr && containsAggregate(*item.expr)) aggregating = true;
  columns = outputColumns();

  std::vector<Row> result;
  if (aggregating) {
    RowContext c = context(nullptr);
    c.group = &kept;
    Row values;
    for (const auto& item : s_.items) {
      if (item.star) raise(message(messages::StarInAggregate), Reach::Scope);
      values.push_back(evaluator_.value(*item.expr, &c));
    }
    result.push_back(values);
  } else {
    std::vector<Row> keys;
    for (const Row* row : kept) {
      RowContext c = context(row);
      result.push_back(project(c));
      keys.push_back(orderKey(result.back(), c, columns.size()));
    }
    if (!s_.order.empty()) sortByKeys(result, keys);
  }
  applyTop(result);
  if (!assigning) settleTypes(columns, result, aggregating);
  return result;
}

// The rows a SELECT reads: a catalog view, or one empty row when it has no FROM.
void SelectQuery::readSource() {
  if (!s_.from) {
    source_.rows.push_back({});
    return;
  }
  const TableRef& r = *s_.from;
  object_ = r.object;
  alias_ = r.alias;
  ViewKind kind;
  if (!viewByName(r.schema, r.object, kind)) raise(message(messages::InvalidObject, {qualifiedName(r)}), Reach::Scope);
  Instance& instance = evaluator_.context().instance;
  auto guard = instance.lock();
  std::string dbName = r.hasDatabase && !r.database.empty() ? r.database : evaluator_.context().database;
  const Database* db = instance.catalog().find(dbName);
  if (!db) raise(message(messages::DatabaseMissing, {dbName}), Reach::Scope);
  if (viewIsMsdbOnly(kind) && db->id != 4) raise(message(messages::InvalidObject, {qualifiedName(r)}), Reach::Scope);
  evaluator_.rights().checkRead(r, evaluator_.context().database);
  ViewInput input;
  input.current = db;
  input.serverName = instance.serverName();
  if (kind == ViewKind::SysDatabases || kind == ViewKind::Databases) {
    input.databases = databasesNamed(instance.catalog());
    whereAnswered_ = input.databases.has_value();
  } else if (kind == ViewKind::ServerPrincipals || kind == ViewKind::SqlLogins ||
             kind == ViewKind::ServerRoleMembers) {
    input.logins = evaluator_.rights().visibleLogins();
  } else if (kind == ViewKind::ExecConnections) {
    input.connections = instance.connections();
  } else if (kind == ViewKind::ExecSessions) {
    const int own = evaluator_.context().values.spid;
    input.connections = instance.connections();
    input.readerSpid = own;
    if (!evaluator_.rights().mayViewServerState())
      std::erase_if(input.connections, [&](const SessionConnection& c) { return c.spid != own; });
  } else if (kind == ViewKind::RestoreHistory) {
    input.restores = instance.store().restores();
  } else if (viewIsMsdbOnly(kind)) {
    input.history = historyAskedFor(kind);
  }
  source_ = viewRows(instance.catalog(), kind, input);
}

// The column of the view, named alone or with the view's alias or name before it.
bool SelectQuery::isSourceColumn(const Expr& expr, const char* column) const {
  if (expr.kind != ExprKind::Column || !text::equal(expr.name, column)) return false;
  if (expr.qualifier.empty()) return true;
  return expr.qualifier.size() == 1 && text::equal(expr.qualifier[0], alias_.empty() ? object_ : alias_);
}

// A WHERE that is only "name IN (texts)", as a maintenance batch's cursor reads the checked databases, or
// "name = text": the names are looked up one by one, so that the cost follows the list and not the catalog. Any
// other form reads all rows.
std::optional<std::vector<const Database*>> SelectQuery::databasesNamed(const Catalog& catalog) const {
  if (!s_.where) return std::nullopt;
  const Expr& w = *s_.where;
  std::vector<const Expr*> names;
  if (w.kind == ExprKind::In && !w.negated && !w.select && w.operand && isSourceColumn(*w.operand, "name")) {
    for (const auto& a : w.args) names.push_back(a.get());
  } else if (w.kind == ExprKind::Compare && w.name == "=" && w.args.size() == 2) {
    if (isSourceColumn(*w.args[0], "name")) names.push_back(w.args[1].get());
    else if (isSourceColumn(*w.args[1], "name")) names.push_back(w.args[0].get());
  }
  if (names.empty()) return std::nullopt;
  for (const Expr* e : names)
    if (e->kind != ExprKind::Literal || (!e->literal.isNull() && !e->literal.type.isString())) return std::nullopt;
  std::vector<const Database*> found;
  for (const Expr* e : names) {
    if (e->literal.isNull()) continue;
    for (const Database* db : catalog.named(e->literal.str())) found.push_back(db);
  }
  // In the catalog's order, each once, as reading every row would give them.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// The history rows a WHERE asks for: where one of its conditions joined by AND is "column = value" for a column
// the history is indexed by (a backup's device, as the backup batch's check asks; a database's sets, one set or
// media set by its id, as the verify batch asks), only those rows are read, through the index; the WHERE still
// judges each. Any other form reads the whole history.
std::vector<BackupRecord> SelectQuery::historyAskedFor(ViewKind kind) {
  Store& store = evaluator_.context().instance.store();
  std::vector<const Expr*> conditions;
  std::vector<const Expr*> open;
  if (s_.where) open.push_back(s_.where.get());
  while (!open.empty()) {
    const Expr* e = open.back();
    open.pop_back();
    if (e->kind == ExprKind::And) {
      for (const auto& a : e->args) open.push_back(a.get());
    } else {
      conditions.push_back(e);
    }
  }
  for (const Expr* w : conditions) {
    if (w->kind != ExprKind::Compare || w->name != "=" || w->args.size() != 2) continue;
    for (int side = 0; side < 2; side++) {
      const Expr& column = *w->args[static_cast<size_t>(side)];
      const Expr& value = *w->args[static_cast<size_t>(1 - side)];
      const bool constant = value.kind == ExprKind::Literal ||
                            (value.kind == ExprKind::Variable &&
                             evaluator_.context().variables.count(text::lower(value.name)) > 0);
      if (!constant) continue;
      const bool byDevice = kind == ViewKind::BackupMediaFamily && isSourceColumn(column, "physical_device_name");
      const bool byDatabase = kind == ViewKind::BackupSet && isSourceColumn(column, "database_name");
      const bool byId = isSourceColumn(column, "backup_set_id") || isSourceColumn(column, "media_set_id");
      if (!byDevice && !byDatabase && !byId) continue;
      const Datum v = evaluator_.value(value);
      if (v.isNull()) return {};
      if (byId) {
        if (!v.type.isInteger()) continue;
        return store.backupWithId(v.integer());
      }
      if (!v.type.isString()) continue;
      return byDevice ? store.backupsOnDevice(v.str()) : store.backupsOfDatabase(v.str());
    }
  }
  return store.backups();
}

RowContext SelectQuery::context(const Row* row) const {
  RowContext c;
  c.set = s_.from ? &source_ : nullptr;
  c.row = row;
  c.object = object_;
  c.alias = alias_;
  c.outer = outer_;
  return c;
}

std::vector<const SelectQuery::Row*> SelectQuery::filtered() {
  const auto& cancelled = evaluator_.context().cancelled;
  std::vector<const Row*> kept;
  for (const auto& row : source_.rows) {
    if (cancelled && cancelled()) throw Cancelled{};
    if (s_.where && !whereAnswered_) {
      RowContext c = context(&row);
      if (!evaluator_.test(*s_.where, &c).value_or(false)) continue;
    }
    kept.push_back(&row);
  }
  return kept;
}

// Names from aliases and column references; * expands to the source's columns.
std::vector<ViewColumn> SelectQuery::outputColumns() const {
  std::vector<ViewColumn> columns;
  for (const auto& item : s_.items) {
    if (item.star) {
      if (!s_.from) raise(message(messages::NoTable), Reach::Scope);
      for (const auto& c : source_.columns) columns.push_back(c);
    } else {
      std::string name = item.alias;
      if (name.empty() && item.expr->kind == ExprKind::Column) {
        name = item.expr->name;
        for (const auto& c : source_.columns)
          if (text::equal(c.name, name)) name = c.name;
      }
      columns.push_back({name, intType()});
    }
  }
  return columns;
}

SelectQuery::Row SelectQuery::project(const RowContext& row) {
  Row values;
  for (const auto& item : s_.items) {
    if (item.star) {
      for (const auto& v : *row.row) values.push_back(v);
    } else {
      values.push_back(evaluator_.value(*item.expr, &row));
    }
  }
  return values;
}

// ORDER BY takes a position in the select list, an alias of it, or an expression over the source.
SelectQuery::Row SelectQuery::orderKey(const Row& projected, const RowContext& row, size_t columnCount) {
  Row key;
  for (const auto& o : s_.order) {
    const Expr& oe = *o.expr;
    if (oe.kind == ExprKind::Literal && std::holds_alternative<int64_t>(oe.literal.value)) {
      int64_t n = oe.literal.integer();
      if (n < 1 || n > static_cast<int64_t>(columnCount)) raise(message(messages::OrderPosition, {n}), Reach::Scope);
      key.push_back(projected[static_cast<size_t>(n - 1)]);
      continue;
    }
    bool byAlias = false;
    if (oe.kind == ExprKind::Column && oe.qualifier.empty()) {
      for (size_t i = 0; i < s_.items.size() && i < columnCount; i++) {
        if (!s_.items[i].star && !s_.items[i].alias.empty() && text::equal(s_.items[i].alias, oe.name)) {
          key.push_back(projected[i]);
          byAlias = true;
          break;
        }
      }
    }
    if (!byAlias) key.push_back(evaluator_.value(oe, &row));
  }
  return key;
}

// NULLs first; equal keys keep the source's order.
void SelectQuery::sortByKeys(std::vector<Row>& result, const std::vector<Row>& keys) const {
  std::vector<size_t> index(result.size());
  for (size_t i = 0; i < index.size(); i++) index[i] = i;
  std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
    for (size_t k = 0; k < s_.order.size(); k++) {
      const Datum &x = keys[a][k], &y = keys[b][k];
      int c;
      if (x.isNull() || y.isNull()) c = x.isNull() == y.isNull() ? 0 : x.isNull() ? -1 : 1;
      else c = compareValues(x, y, codePage_);
      if (s_.order[k].descending) c = -c;
      if (c != 0) return c < 0;
    }
    return false;
  });
  std::vector<Row> sorted;
  for (size_t i : index) sorted.push_back(std::move(result[i]));
  result = std::move(sorted);
}

void SelectQuery::applyTop(std::vector<Row>& result) {
  if (!s_.top) return;
  Datum t = convert(evaluator_.value(*s_.top), {SqlType::BigInt, 0, false}, codePage_);
  int64_t n = t.isNull() ? 0 : t.integer();
  if (n < 0) raise(message(messages::TopNotInteger));
  if (static_cast<int64_t>(result.size()) > n) result.resize(static_cast<size_t>(n));
}

// Column types: the values' own types; string lengths widen to the longest value's type.
void SelectQuery::settleTypes(std::vector<ViewColumn>& columns, std::vector<Row>& result, bool aggregating) {
  for (size_t i = 0; i < columns.size(); i++) {
    std::optional<TypeSpec> type;
    for (const auto& r : result) {
      const TypeSpec& t = r[i].type;
      if (!type) {
        type = t;
      } else if (type->isString() && t.isString()) {
        TypeSpec d = dominantType(*type, t);
        d.length = (type->length == 0 || t.length == 0) ? 0 : std::max(type->length, t.length);
        type = d;
      } else if (type->type != t.type && !r[i].isNull()) {
        type = dominantType(*type, t);
      }
    }
    if (!type) {
      // No rows: the type the expression has for a row of NULLs.
      if (i < s_.items.size() && !s_.items[i].star && s_.items[i].expr && !aggregating) {
        Row nulls;
        for (const auto& c : source_.columns) nulls.push_back(nullOf(c.type));
        RowContext c = context(s_.from ? &nulls : nullptr);
        try {
          type = evaluator_.value(*s_.items[i].expr, &c).type;
        } catch (const SqlError& e) {
          if (e.reach != Reach::Statement) throw;
          type = intType();
        }
      } else {
        type = s_.items.size() == 1 && s_.items[0].star ? source_.columns[i].type : intType();
      }
    }
    columns[i].type = *type;
    for (auto& r : result)
      if (r[i].type.type != type->type || r[i].type.length != type->length) r[i] = convert(r[i], *type, codePage_);
  }
  // Star columns keep the view's declared types.
  size_t col = 0;
  for (const auto& item : s_.items) {
    if (item.star) {
      for (const auto& c : source_.columns) columns[col++].type = c.type;
    } else {
      col++;
    }
  }
}

}  // namespace standin
