// Expressions and SELECT: evaluation under SQL Server's rules (NULL propagation, type precedence, the collation),
// and queries over the catalog views.

#include <algorithm>

#include "session.h"
#include "text.h"

namespace standin {

namespace {

bool isAggregateCall(const Expr& e) {
  return e.kind == ExprKind::CountStar || (e.kind == ExprKind::Function && isAggregate(e.function));
}

bool containsAggregate(const Expr& e) {
  if (isAggregateCall(e)) return true;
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

int SessionImpl::codePage() { return codePage_; }

Variable& SessionImpl::variable(const std::string& name, Frame& frame) {
  auto it = frame.scope.vars.find(text::lower(name));
  if (it == frame.scope.vars.end())
    abortScope(frame, message(messages::undeclaredVariable, {name}));
  return it->second;
}

void SessionImpl::assign(Variable& v, const Datum& value) { v.value = convert(value, v.type, codePage_); }

Datum SessionImpl::global(Global g, Frame& frame) {
  switch (g) {
    case Global::Version:
      return {std::string("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64) \n\tStand-in test server on Linux\n"),
              nvarcharType(300)};
    case Global::Spid: return intDatum(spid_, SqlType::SmallInt);
    case Global::FetchStatus: return intDatum(fetchStatus_);
    case Global::RowCount: return intDatum(rowCount_);
    case Global::Error: return intDatum(error_);
    case Global::TranCount: return intDatum(0);
    case Global::NestLevel: return intDatum(frame.depth);
    case Global::MaxPrecision: return intDatum(38, SqlType::TinyInt);
    case Global::Language: return {std::string("us_english"), nvarcharType(128)};
    case Global::ServiceName: return {std::string("MSSQLSERVER"), nvarcharType(128)};
    case Global::ServerName: return {server_.name(), nvarcharType(128)};
  }
  return {};
}

Datum SessionImpl::column(const Expr& e, Frame& frame, const RowContext* row) {
  for (const RowContext* r = row; r; r = r->outer) {
    if (!r->set) continue;
    if (!e.qualifier.empty()) {
      const std::string& q = e.qualifier.back();
      bool matches = r->alias.empty() ? text::equal(q, r->object) : text::equal(q, r->alias);
      if (!matches) continue;
    }
    for (size_t i = 0; i < r->set->columns.size(); i++) {
      if (!text::equal(r->set->columns[i].name, e.name)) continue;
      if (r->group && r == row)
        abortScope(frame, message(messages::notInAggregate, {r->object + "." + r->set->columns[i].name}));
      if (!r->row) return nullOf(r->set->columns[i].type);
      return (*r->row)[i];
    }
  }
  if (!e.qualifier.empty()) {
    std::string full;
    for (const auto& q : e.qualifier) full += q + ".";
    abortScope(frame, message(messages::unboundIdentifier, {full + e.name}));
  }
  abortScope(frame, message(messages::invalidColumn, {e.name}));
}

std::optional<bool> SessionImpl::test(const Expr& e, Frame& frame, const RowContext* row) {
  switch (e.kind) {
    case ExprKind::And: {
      auto a = test(*e.args[0], frame, row);
      if (a == false) return false;
      auto b = test(*e.args[1], frame, row);
      if (b == false) return false;
      if (a && b) return true;
      return std::nullopt;
    }
    case ExprKind::Or: {
      auto a = test(*e.args[0], frame, row);
      if (a == true) return true;
      auto b = test(*e.args[1], frame, row);
      if (b == true) return true;
      if (a && b) return false;
      return std::nullopt;
    }
    case ExprKind::Not: {
      auto a = test(*e.args[0], frame, row);
      if (!a) return std::nullopt;
      return !*a;
    }
    case ExprKind::Compare: {
      Datum a = eval(*e.args[0], frame, row), b = eval(*e.args[1], frame, row);
      if (a.isNull() || b.isNull()) return std::nullopt;
      int c = compareValues(a, b, codePage_);
      if (e.name == "=") return c == 0;
      if (e.name == "<>") return c != 0;
      if (e.name == "<") return c < 0;
      if (e.name == ">") return c > 0;
      if (e.name == "<=") return c <= 0;
      return c >= 0;
    }
    case ExprKind::IsNull: {
      bool isNull = eval(*e.operand, frame, row).isNull();
      return e.negated ? !isNull : isNull;
    }
    case ExprKind::Like: {
      Datum v = eval(*e.operand, frame, row), p = eval(*e.args[0], frame, row);
      if (v.isNull() || p.isNull()) return std::nullopt;
      char32_t escape = 0;
      if (e.elseExpr) {
        Datum esc = eval(*e.elseExpr, frame, row);
        std::string es = esc.isNull() ? std::string() : convert(esc, nvarcharType(1), codePage_).str();
        auto chars = text::decode(es);
        if (!chars.empty()) escape = chars[0];
      }
      bool m = text::like(convert(v, nvarcharType(0), codePage_).str(), convert(p, nvarcharType(0), codePage_).str(),
                          escape);
      return e.negated ? !m : m;
    }
    case ExprKind::Between: {
      Datum v = eval(*e.operand, frame, row), lo = eval(*e.args[0], frame, row), hi = eval(*e.args[1], frame, row);
      if (v.isNull() || lo.isNull() || hi.isNull()) return std::nullopt;
      bool in = compareValues(v, lo, codePage_) >= 0 && compareValues(v, hi, codePage_) <= 0;
      return e.negated ? !in : in;
    }
    case ExprKind::In: {
      Datum v = eval(*e.operand, frame, row);
      std::vector<Datum> candidates;
      if (e.select) {
        RowSet r = query(*e.select, frame, row);
        if (r.columns.size() != 1)
          abortScope(frame, message(messages::subqueryColumns));
        for (auto& rw : r.rows) candidates.push_back(rw[0]);
      } else {
        for (const auto& a : e.args) candidates.push_back(eval(*a, frame, row));
      }
      if (v.isNull()) return std::nullopt;
      bool sawNull = false;
      for (const auto& c : candidates) {
        if (c.isNull()) {
          sawNull = true;
          continue;
        }
        if (compareValues(v, c, codePage_) == 0) return !e.negated;
      }
      if (sawNull) return std::nullopt;
      return e.negated;
    }
    case ExprKind::Exists: {
      RowSet r = query(*e.select, frame, row);
      return !r.rows.empty();
    }
    default:
      abortScope(frame, message(messages::notACondition));
  }
}

Datum SessionImpl::eval(const Expr& e, Frame& frame, const RowContext* row) {
  switch (e.kind) {
    case ExprKind::Literal: return e.literal;
    case ExprKind::Variable: return variable(e.name, frame).value;
    case ExprKind::Global: return global(e.global, frame);
    case ExprKind::Column: return column(e, frame, row);
    case ExprKind::Negate:
    case ExprKind::BitNot: {
      Datum v = eval(*e.args[0], frame, row);
      TypeSpec t = v.type.isInteger() ? v.type : intType();
      if (t.type == SqlType::Bit || t.type == SqlType::TinyInt) t = intType();
      if (v.isNull()) return nullOf(t);
      Datum n = convert(v, t, codePage_);
      return {e.kind == ExprKind::Negate ? -n.integer() : ~n.integer(), t};
    }
    case ExprKind::Arith: {
      Datum a = eval(*e.args[0], frame, row), b = eval(*e.args[1], frame, row);
      TypeSpec t = dominantType(a.type, b.type);
      if (e.name == "+" && t.isString()) {
        if (a.isNull() || b.isNull()) return nullOf(t);
        std::string joined = convert(a, t, codePage_).str() + convert(b, t, codePage_).str();
        int limit = t.type == SqlType::NVarChar ? 4000 : 8000;
        t.length = (a.type.length == 0 || b.type.length == 0) ? 0 : a.type.length + b.type.length;
        if (t.length > limit) t.length = 0;
        return {joined, t};
      }
      if (t.isString() || t.type == SqlType::DateTime) {
        if (t.type == SqlType::DateTime && (e.name == "+" || e.name == "-")) {
          if (a.isNull() || b.isNull()) return nullOf(t);
          Datum x = convert(a, t, codePage_), y = convert(b, t, codePage_);
          int64_t base = std::get<DateTime>(x.value).millis, other = std::get<DateTime>(y.value).millis;
          // datetime arithmetic counts from 1900-01-01.
          int64_t epoch1900 = -2208988800000LL;
          int64_t r = e.name == "+" ? base + (other - epoch1900) : base - (other - epoch1900);
          return {DateTime{r}, t};
        }
        abortScope(frame, message(messages::invalidOperand, {typeName(t), e.name == "-" ? "subtract" : e.name == "*" ? "multiply" : e.name == "/" ? "divide" : "modulo"}));
      }
      if (t.type == SqlType::Bit || t.type == SqlType::TinyInt || t.type == SqlType::SmallInt) t = intType();
      if (a.isNull() || b.isNull()) return nullOf(t);
      int64_t x = convert(a, t, codePage_).integer(), y = convert(b, t, codePage_).integer();
      int64_t r = 0;
      if (e.name == "+") r = x + y;
      else if (e.name == "-") r = x - y;
      else if (e.name == "*") r = x * y;
      else if (e.name == "&") r = x & y;
      else if (e.name == "|") r = x | y;
      else if (e.name == "^") r = x ^ y;
      else {
        if (y == 0) fail(frame, message(messages::divideByZero));
        r = e.name == "/" ? x / y : x % y;
      }
      if (t.type == SqlType::Int && (r > INT32_MAX || r < INT32_MIN))
        fail(frame, message(messages::arithmeticOverflow));
      return {r, t};
    }
    case ExprKind::Cast: {
      Datum v = eval(*e.args[0], frame, row);
      int style = 0;
      if (e.args.size() > 1) {
        Datum s = eval(*e.args[1], frame, row);
        if (!s.isNull()) style = static_cast<int>(convert(s, intType(), codePage_).integer());
      }
      return convert(v, e.castType, codePage_, style);
    }
    case ExprKind::Subquery: {
      RowSet r = query(*e.select, frame, row);
      if (r.columns.size() != 1)
        abortScope(frame, message(messages::subqueryColumns));
      if (r.rows.size() > 1)
        fail(frame, message(messages::subqueryRows));
      if (r.rows.empty()) return nullOf(r.columns[0].type);
      return r.rows[0][0];
    }
    case ExprKind::Case: {
      Datum operand;
      if (e.operand) operand = eval(*e.operand, frame, row);
      std::vector<Datum> results;
      std::optional<size_t> chosen;
      for (size_t i = 0; i + 1 < e.args.size(); i += 2) {
        bool hit;
        if (e.operand) {
          Datum w = eval(*e.args[i], frame, row);
          hit = !operand.isNull() && !w.isNull() && compareValues(operand, w, codePage_) == 0;
        } else {
          hit = test(*e.args[i], frame, row).value_or(false);
        }
        if (hit) {
          chosen = i + 1;
          break;
        }
      }
      Datum v = chosen ? eval(*e.args[*chosen], frame, row) : e.elseExpr ? eval(*e.elseExpr, frame, row) : Datum{};
      if (!chosen && !e.elseExpr) v = nullOf(eval(*e.args[1], frame, nullptr).type);
      return v;
    }
    case ExprKind::CountStar:
    case ExprKind::Function:
      if (isAggregateCall(e)) return aggregate(e, frame, row);
      return function(e, frame, row);
    default:
      abortScope(frame, message(messages::syntaxError, {e.name}));
  }
}

Datum SessionImpl::aggregate(const Expr& e, Frame& frame, const RowContext* row) {
  if (!row || !row->group)
    abortScope(frame, message(messages::aggregateInWhere));
  if (e.kind == ExprKind::CountStar) return intDatum(static_cast<int64_t>(row->group->size()));
  if (e.args.size() != 1)
    abortScope(frame, message(messages::argumentCount, {text::lower(e.name), 1}));
  std::optional<Datum> best;
  int64_t count = 0, sum = 0;
  TypeSpec type = intType();
  for (const auto* r : *row->group) {
    RowContext inner = *row;
    inner.row = r;
    inner.group = nullptr;
    Datum v = eval(*e.args[0], frame, &inner);
    type = v.type;
    if (v.isNull()) continue;
    count++;
    if (e.function == Function::Sum) sum += convert(v, {SqlType::BigInt, 0, false}, codePage_).integer();
    int order = best ? compareValues(v, *best, codePage_) : 0;
    if (!best || (e.function == Function::Max ? order > 0 : order < 0)) best = v;
  }
  if (e.function == Function::Count) return intDatum(count);
  if (e.function == Function::Sum) return count ? Datum{sum, intType()} : nullOf(intType());
  return best ? *best : nullOf(type);
}

// The rows a SELECT reads: a catalog view, or one empty row when it has no FROM.
RowSet SessionImpl::source(const SelectStmt& s, Frame& frame, std::string& object, std::string& alias) {
  if (!s.from) {
    RowSet one;
    one.rows.push_back({});
    return one;
  }
  const TableRef& r = *s.from;
  object = r.object;
  alias = r.alias;
  ViewKind kind;
  if (!viewByName(r.schema, r.object, kind)) abortScope(frame, message(messages::invalidObject, {qualifiedName(r)}));
  auto guard = server_.lock();
  Catalog& c = server_.catalog();
  std::string dbName = r.hasDatabase && !r.database.empty() ? r.database : database_;
  const Database* db = c.find(dbName);
  if (!db) abortScope(frame, message(messages::databaseMissing, {dbName}));
  if (viewIsMsdbOnly(kind) && db->id != 4) abortScope(frame, message(messages::invalidObject, {qualifiedName(r)}));
  checkRead(r, frame);
  return viewRows(c, kind, db);
}

// Filters, aggregates, orders and projects; out receives the result's columns.
std::vector<std::vector<Datum>> SessionImpl::selectRows(const SelectStmt& s, Frame& frame, const RowContext* outer,
                                                        RowSet& out, bool assigning) {
  std::string object, alias;
  RowSet src = source(s, frame, object, alias);
  auto context = [&](const std::vector<Datum>* row) {
    RowContext c;
    c.set = s.from ? &src : nullptr;
    c.row = row;
    c.object = object;
    c.alias = alias;
    c.outer = outer;
    return c;
  };
  std::vector<const std::vector<Datum>*> kept;
  for (const auto& row : src.rows) {
    checkCancelled(frame);
    if (s.where) {
      RowContext c = context(&row);
      if (!test(*s.where, frame, &c).value_or(false)) continue;
    }
    kept.push_back(&row);
  }
  bool aggregating = false;
  for (const auto& item : s.items)
    if (item.expr && containsAggregate(*item.expr)) aggregating = true;

  // Output columns: names from aliases and column references; * expands to the source's columns.
  std::vector<ViewColumn> columns;
  for (const auto& item : s.items) {
    if (item.star) {
      if (!s.from) abortScope(frame, message(messages::noTable));
      for (const auto& c : src.columns) columns.push_back(c);
    } else {
      std::string name = item.alias;
      if (name.empty() && item.expr->kind == ExprKind::Column) {
        name = item.expr->name;
        for (const auto& c : src.columns)
          if (text::equal(c.name, name)) name = c.name;
      }
      columns.push_back({name, intType()});
    }
  }
  auto project = [&](const RowContext& c) {
    std::vector<Datum> values;
    for (const auto& item : s.items) {
      if (item.star) {
        for (const auto& v : *c.row) values.push_back(v);
      } else {
        values.push_back(eval(*item.expr, frame, &c));
      }
    }
    return values;
  };

  std::vector<std::vector<Datum>> result;
  std::vector<std::vector<Datum>> keys;
  if (aggregating) {
    RowContext c = context(nullptr);
    c.group = &kept;
    std::vector<Datum> values;
    for (const auto& item : s.items) {
      if (item.star) abortScope(frame, message(messages::starInAggregate));
      values.push_back(eval(*item.expr, frame, &c));
    }
    result.push_back(values);
  } else {
    for (const auto* row : kept) {
      RowContext c = context(row);
      result.push_back(project(c));
      std::vector<Datum> key;
      for (const auto& o : s.order) {
        const Expr& oe = *o.expr;
        if (oe.kind == ExprKind::Literal && std::holds_alternative<int64_t>(oe.literal.value)) {
          int64_t n = oe.literal.integer();
          if (n < 1 || n > static_cast<int64_t>(columns.size()))
            abortScope(frame, message(messages::orderPosition, {n}));
          key.push_back(result.back()[static_cast<size_t>(n - 1)]);
          continue;
        }
        bool byAlias = false;
        if (oe.kind == ExprKind::Column && oe.qualifier.empty()) {
          for (size_t i = 0; i < s.items.size() && i < columns.size(); i++) {
            if (!s.items[i].star && !s.items[i].alias.empty() && text::equal(s.items[i].alias, oe.name)) {
              key.push_back(result.back()[i]);
              byAlias = true;
              break;
            }
          }
        }
        if (!byAlias) key.push_back(eval(oe, frame, &c));
      }
      keys.push_back(key);
    }
    if (!s.order.empty()) {
      std::vector<size_t> index(result.size());
      for (size_t i = 0; i < index.size(); i++) index[i] = i;
      std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < s.order.size(); k++) {
          const Datum &x = keys[a][k], &y = keys[b][k];
          int c;
          if (x.isNull() || y.isNull()) c = x.isNull() == y.isNull() ? 0 : x.isNull() ? -1 : 1;
          else c = compareValues(x, y, codePage_);
          if (s.order[k].descending) c = -c;
          if (c != 0) return c < 0;
        }
        return false;
      });
      std::vector<std::vector<Datum>> sorted;
      for (size_t i : index) sorted.push_back(std::move(result[i]));
      result = std::move(sorted);
    }
  }
  if (s.top) {
    Datum t = convert(eval(*s.top, frame, nullptr), {SqlType::BigInt, 0, false}, codePage_);
    int64_t n = t.isNull() ? 0 : t.integer();
    if (n < 0) fail(frame, message(messages::topNotInteger));
    if (static_cast<int64_t>(result.size()) > n) result.resize(static_cast<size_t>(n));
  }
  // Column types: the values' own types; string lengths widen to the longest value's type.
  if (!assigning) {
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
        if (i < s.items.size() && !s.items[i].star && s.items[i].expr && !aggregating) {
          std::vector<Datum> nulls;
          for (const auto& c : src.columns) nulls.push_back(nullOf(c.type));
          RowContext c = context(s.from ? &nulls : nullptr);
          try {
            type = eval(*s.items[i].expr, frame, &c).type;
          } catch (const StatementFailed&) {
            type = intType();
          }
        } else {
          type = i < columns.size() && s.items.size() == 1 && s.items[0].star ? src.columns[i].type : intType();
        }
      }
      columns[i].type = *type;
      for (auto& r : result)
        if (r[i].type.type != type->type || r[i].type.length != type->length) r[i] = convert(r[i], *type, codePage_);
    }
    // Star columns keep the view's declared types.
    size_t col = 0;
    for (const auto& item : s.items) {
      if (item.star) {
        for (const auto& c : src.columns) columns[col++].type = c.type;
      } else {
        col++;
      }
    }
  }
  out.columns = columns;
  return result;
}

RowSet SessionImpl::query(const SelectStmt& s, Frame& frame, const RowContext* outer) {
  if (s.assigns()) abortScope(frame, message(messages::assignmentWithRetrieval));
  RowSet out;
  out.rows = selectRows(s, frame, outer, out, false);
  return out;
}

int64_t SessionImpl::assignSelect(const SelectStmt& s, Frame& frame) {
  RowSet out;
  // Assignments see each row in turn; the last row wins, and no row leaves the variables as they were.
  std::vector<std::vector<Datum>> rows = selectRows(s, frame, nullptr, out, true);
  for (const auto& row : rows)
    for (size_t i = 0; i < s.items.size(); i++) assign(variable(s.items[i].assignVariable, frame), row[i]);
  return static_cast<int64_t>(rows.size());
}

std::optional<int64_t> SessionImpl::selectStatement(const SelectS& st, Frame& frame) {
  const SelectStmt& s = *st.select;
  checkReads(s, frame);
  if (s.assigns()) {
    rowCount_ = assignSelect(s, frame);
    return rowCount_;
  }
  RowSet r = query(s, frame, nullptr);
  std::vector<Column> columns;
  for (const auto& c : r.columns) columns.push_back({c.name, c.type.type, c.type.length});
  frame.reply.columns(columns);
  for (const auto& row : r.rows) {
    std::vector<Value> values;
    for (const auto& d : row) values.push_back(d.value);
    frame.reply.row(values);
  }
  rowCount_ = static_cast<int64_t>(r.rows.size());
  return rowCount_;
}

}  // namespace standin
