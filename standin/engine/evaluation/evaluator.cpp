#include "engine/evaluation/evaluator.h"

#include "engine/core/messages.h"
#include "engine/core/product.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"
#include "engine/evaluation/functions.h"
#include "engine/evaluation/select.h"

namespace standin {

namespace {

bool isAggregateCall(const Expr& e) {
  return e.kind == ExprKind::CountStar || (e.kind == ExprKind::Function && isAggregate(e.function));
}

const char* operatorName(const std::string& op) {
  if (op == "-") return "subtract";
  if (op == "*") return "multiply";
  if (op == "/") return "divide";
  return "modulo";
}

}  // namespace

void assign(Variable& variable, const Datum& value, int codePage) {
  variable.value = convert(value, variable.type, codePage);
}

Datum Evaluator::value(const Expr& expr, const RowContext* row) {
  const int codePage = context_.codePage;
  switch (expr.kind) {
    case ExprKind::Literal: return expr.literal;
    case ExprKind::Variable: {
      auto it = context_.variables.find(text::lower(expr.name));
      if (it == context_.variables.end()) raise(message(messages::UndeclaredVariable, {expr.name}), Reach::Scope);
      return it->second.value;
    }
    case ExprKind::Global: return global(expr.global);
    case ExprKind::Column: return column(expr, row);
    case ExprKind::Negate:
    case ExprKind::BitNot: {
      Datum v = value(*expr.args[0], row);
      TypeSpec t = v.type.isInteger() ? v.type : intType();
      if (t.type == SqlType::Bit || t.type == SqlType::TinyInt) t = intType();
      if (v.isNull()) return nullOf(t);
      Datum n = convert(v, t, codePage);
      return {expr.kind == ExprKind::Negate ? -n.integer() : ~n.integer(), t};
    }
    case ExprKind::Arith: return arithmetic(expr, row);
    case ExprKind::Cast: {
      Datum v = value(*expr.args[0], row);
      int style = 0;
      if (expr.args.size() > 1) {
        Datum s = value(*expr.args[1], row);
        if (!s.isNull()) style = static_cast<int>(convert(s, intType(), codePage).integer());
      }
      return convert(v, expr.castType, codePage, style);
    }
    case ExprKind::Subquery: return subqueryValue(expr, row);
    case ExprKind::Case: return caseValue(expr, row);
    case ExprKind::CountStar:
    case ExprKind::Function: {
      if (isAggregateCall(expr)) return aggregate(expr, row);
      std::vector<Datum> args;
      for (const auto& arg : expr.args) args.push_back(value(*arg, row));
      return callFunction(expr, args, context_);
    }
    default: raise(message(messages::SyntaxError, {expr.name}), Reach::Scope);
  }
}

std::optional<bool> Evaluator::test(const Expr& expr, const RowContext* row) {
  const int codePage = context_.codePage;
  switch (expr.kind) {
    case ExprKind::And: {
      auto a = test(*expr.args[0], row);
      if (a == false) return false;
      auto b = test(*expr.args[1], row);
      if (b == false) return false;
      if (a && b) return true;
      return std::nullopt;
    }
    case ExprKind::Or: {
      auto a = test(*expr.args[0], row);
      if (a == true) return true;
      auto b = test(*expr.args[1], row);
      if (b == true) return true;
      if (a && b) return false;
      return std::nullopt;
    }
    case ExprKind::Not: {
      auto a = test(*expr.args[0], row);
      if (!a) return std::nullopt;
      return !*a;
    }
    case ExprKind::Compare: {
      Datum a = value(*expr.args[0], row), b = value(*expr.args[1], row);
      if (a.isNull() || b.isNull()) return std::nullopt;
      int c = compareValues(a, b, codePage);
      if (expr.name == "=") return c == 0;
      if (expr.name == "<>") return c != 0;
      if (expr.name == "<") return c < 0;
      if (expr.name == ">") return c > 0;
      if (expr.name == "<=") return c <= 0;
      return c >= 0;
    }
    case ExprKind::IsNull: {
      bool isNull = value(*expr.operand, row).isNull();
      return expr.negated ? !isNull : isNull;
    }
    case ExprKind::Like: return like(expr, row);
    case ExprKind::Between: {
      Datum v = value(*expr.operand, row), lo = value(*expr.args[0], row), hi = value(*expr.args[1], row);
      if (v.isNull() || lo.isNull() || hi.isNull()) return std::nullopt;
      bool inside = compareValues(v, lo, codePage) >= 0 && compareValues(v, hi, codePage) <= 0;
      return expr.negated ? !inside : inside;
    }
    case ExprKind::In: return in(expr, row);
    case ExprKind::Exists: return !query(*expr.select, row).rows.empty();
    default: raise(message(messages::NotACondition), Reach::Scope);
  }
}

RowSet Evaluator::query(const Query& select, const RowContext* outer) {
  if (select.assigns()) raise(message(messages::AssignmentWithRetrieval), Reach::Scope);
  RowSet out;
  out.rows = SelectQuery(*this, select, outer).rows(out.columns, false);
  return out;
}

std::vector<std::vector<Datum>> Evaluator::assignments(const Query& select) {
  std::vector<ViewColumn> columns;
  return SelectQuery(*this, select, nullptr).rows(columns, true);
}

Datum Evaluator::global(Global which) {
  const SessionValues& v = context_.values;
  switch (which) {
    case Global::Version:
      return {std::string(product::VersionText), nvarcharType(300)};
    case Global::Spid: return intDatum(v.spid, SqlType::SmallInt);
    case Global::FetchStatus: return intDatum(v.fetchStatus);
    case Global::RowCount: return intDatum(v.rowCount);
    case Global::Error: return intDatum(v.error);
    case Global::TranCount: return intDatum(0);
    case Global::NestLevel: return intDatum(context_.nestLevel);
    case Global::MaxPrecision: return intDatum(38, SqlType::TinyInt);
    case Global::Language: return {std::string("us_english"), nvarcharType(128)};
    case Global::ServiceName:
      return {context_.instance.instanceName().value_or("MSSQLSERVER"), nvarcharType(128)};
    case Global::ServerName: return {context_.instance.serverName(), nvarcharType(128)};
  }
  return {};
}

Datum Evaluator::column(const Expr& expr, const RowContext* row) {
  for (const RowContext* r = row; r; r = r->outer) {
    if (!r->set) continue;
    if (!expr.qualifier.empty()) {
      const std::string& q = expr.qualifier.back();
      bool matches = r->alias.empty() ? text::equal(q, r->object) : text::equal(q, r->alias);
      if (!matches) continue;
    }
    for (size_t i = 0; i < r->set->columns.size(); i++) {
      if (!text::equal(r->set->columns[i].name, expr.name)) continue;
      if (r->group && r == row)
        raise(message(messages::NotInAggregate, {r->object + "." + r->set->columns[i].name}), Reach::Scope);
      if (!r->row) return nullOf(r->set->columns[i].type);
      return (*r->row)[i];
    }
  }
  if (!expr.qualifier.empty()) {
    std::string full;
    for (const auto& q : expr.qualifier) full += q + ".";
    raise(message(messages::UnboundIdentifier, {full + expr.name}), Reach::Scope);
  }
  raise(message(messages::InvalidColumn, {expr.name}), Reach::Scope);
}

Datum Evaluator::arithmetic(const Expr& expr, const RowContext* row) {
  const int codePage = context_.codePage;
  Datum a = value(*expr.args[0], row), b = value(*expr.args[1], row);
  TypeSpec t = dominantType(a.type, b.type);
  if (expr.name == "+" && t.isString()) {
    if (a.isNull() || b.isNull()) return nullOf(t);
    std::string joined = convert(a, t, codePage).str() + convert(b, t, codePage).str();
    int limit = t.type == SqlType::NVarChar ? 4000 : 8000;
    t.length = (a.type.length == 0 || b.type.length == 0) ? 0 : a.type.length + b.type.length;
    if (t.length > limit) t.length = 0;
    return {joined, t};
  }
  if (t.isString() || t.type == SqlType::DateTime) {
    if (t.type == SqlType::DateTime && (expr.name == "+" || expr.name == "-")) {
      if (a.isNull() || b.isNull()) return nullOf(t);
      Datum x = convert(a, t, codePage), y = convert(b, t, codePage);
      int64_t base = std::get<DateTime>(x.value).millis, other = std::get<DateTime>(y.value).millis;
      // datetime arithmetic counts from 1900-01-01.
      int64_t epoch1900 = -2208988800000LL;
      int64_t r = expr.name == "+" ? base + (other - epoch1900) : base - (other - epoch1900);
      return {DateTime{r}, t};
    }
    raise(message(messages::InvalidOperand, {typeName(t), operatorName(expr.name)}), Reach::Scope);
  }
  if (t.type == SqlType::Bit || t.type == SqlType::TinyInt || t.type == SqlType::SmallInt) t = intType();
  if (a.isNull() || b.isNull()) return nullOf(t);
  int64_t x = convert(a, t, codePage).integer(), y = convert(b, t, codePage).integer();
  int64_t r = 0;
  if (expr.name == "+") r = x + y;
  else if (expr.name == "-") r = x - y;
  else if (expr.name == "*") r = x * y;
  else if (expr.name == "&") r = x & y;
  else if (expr.name == "|") r = x | y;
  else if (expr.name == "^") r = x ^ y;
  else {
    if (y == 0) raise(message(messages::DivideByZero));
    r = expr.name == "/" ? x / y : x % y;
  }
  if (t.type == SqlType::Int && (r > INT32_MAX || r < INT32_MIN)) raise(message(messages::ArithmeticOverflow));
  return {r, t};
}

Datum Evaluator::caseValue(const Expr& expr, const RowContext* row) {
  Datum operand;
  if (expr.operand) operand = value(*expr.operand, row);
  std::optional<size_t> chosen;
  for (size_t i = 0; i + 1 < expr.args.size(); i += 2) {
    bool hit;
    if (expr.operand) {
      Datum w = value(*expr.args[i], row);
      hit = !operand.isNull() && !w.isNull() && compareValues(operand, w, context_.codePage) == 0;
    } else {
      hit = test(*expr.args[i], row).value_or(false);
    }
    if (hit) {
      chosen = i + 1;
      break;
    }
  }
  if (chosen) return value(*expr.args[*chosen], row);
  if (expr.elseExpr) return value(*expr.elseExpr, row);
  // No branch taken and no ELSE: NULL, of the type the first THEN has for a row of NULLs.
  RowContext nulls = row ? *row : RowContext{};
  std::vector<Datum> nullRow;
  if (row && row->set && row->row) {
    for (const auto& column : row->set->columns) nullRow.push_back(nullOf(column.type));
    nulls.row = &nullRow;
  }
  return nullOf(value(*expr.args[1], &nulls).type);
}

Datum Evaluator::subqueryValue(const Expr& expr, const RowContext* row) {
  RowSet r = query(*expr.select, row);
  if (r.columns.size() != 1) raise(message(messages::SubqueryColumns), Reach::Scope);
  if (r.rows.size() > 1) raise(message(messages::SubqueryRows));
  if (r.rows.empty()) return nullOf(r.columns[0].type);
  return r.rows[0][0];
}

Datum Evaluator::aggregate(const Expr& expr, const RowContext* row) {
  const int codePage = context_.codePage;
  if (!row || !row->group) raise(message(messages::AggregateInWhere), Reach::Scope);
  if (expr.kind == ExprKind::CountStar) return intDatum(static_cast<int64_t>(row->group->size()));
  if (expr.args.size() != 1) raise(message(messages::ArgumentCount, {text::lower(expr.name), 1}), Reach::Scope);
  std::optional<Datum> best;
  int64_t count = 0, sum = 0;
  TypeSpec type = intType();
  for (const auto* r : *row->group) {
    RowContext inner = *row;
    inner.row = r;
    inner.group = nullptr;
    Datum v = value(*expr.args[0], &inner);
    type = v.type;
    if (v.isNull()) continue;
    count++;
    if (expr.function == Function::Sum) sum += convert(v, {SqlType::BigInt, 0, false}, codePage).integer();
    int order = best ? compareValues(v, *best, codePage) : 0;
    if (!best || (expr.function == Function::Max ? order > 0 : order < 0)) best = v;
  }
  if (expr.function == Function::Count) return intDatum(count);
  if (expr.function == Function::Sum) return count ? Datum{sum, intType()} : nullOf(intType());
  return best ? *best : nullOf(type);
}

std::optional<bool> Evaluator::in(const Expr& expr, const RowContext* row) {
  Datum v = value(*expr.operand, row);
  std::vector<Datum> candidates;
  if (expr.select) {
    RowSet r = query(*expr.select, row);
    if (r.columns.size() != 1) raise(message(messages::SubqueryColumns), Reach::Scope);
    for (auto& rw : r.rows) candidates.push_back(rw[0]);
  } else {
    for (const auto& a : expr.args) candidates.push_back(value(*a, row));
  }
  if (v.isNull()) return std::nullopt;
  bool sawNull = false;
  for (const auto& c : candidates) {
    if (c.isNull()) {
      sawNull = true;
      continue;
    }
    if (compareValues(v, c, context_.codePage) == 0) return !expr.negated;
  }
  if (sawNull) return std::nullopt;
  return expr.negated;
}

std::optional<bool> Evaluator::like(const Expr& expr, const RowContext* row) {
  const int codePage = context_.codePage;
  Datum v = value(*expr.operand, row), p = value(*expr.args[0], row);
  if (v.isNull() || p.isNull()) return std::nullopt;
  char32_t escape = 0;
  if (expr.elseExpr) {
    Datum esc = value(*expr.elseExpr, row);
    std::string es = esc.isNull() ? std::string() : convert(esc, nvarcharType(1), codePage).str();
    auto chars = text::decode(es);
    if (!chars.empty()) escape = chars[0];
  }
  bool m = text::like(convert(v, nvarcharType(0), codePage).str(), convert(p, nvarcharType(0), codePage).str(),
                      escape);
  return expr.negated ? !m : m;
}

}  // namespace standin
