#include "engine/syntax/expression_parser.h"

#include <set>

#include "engine/core/messages.h"
#include "engine/core/text.h"

namespace standin {

ExpressionParser::ExpressionParser(std::vector<Token> tokens, int codePage,
                                   const std::vector<std::string>& predeclared)
    : TokenCursor(std::move(tokens), codePage) {
  for (const auto& v : predeclared) declared_.insert(text::lower(v));
}

std::string ExpressionParser::variableUse() {
  if (cur().kind != Tok::Variable) fail();
  const Token& v = next();
  checkDeclared(v);
  return v.text;
}

void ExpressionParser::checkDeclared(const Token& variable) const {
  if (variable.text.rfind("@@", 0) == 0) {
    if (!globalByName(variable.text))
      throw parseError(message(messages::UndeclaredVariable, {variable.text}), variable.line);
    return;
  }
  if (!declared_.count(text::lower(variable.text)))
    throw parseError(message(messages::UndeclaredVariable, {variable.text}), variable.line);
}

void ExpressionParser::declare(const Token& v) {
  if (!declared_.insert(text::lower(v.text)).second)
    throw parseError(message(messages::VariableDeclaredTwice, {v.text}), v.line);
}

std::shared_ptr<Query> ExpressionParser::select() {
  Nesting nesting(*this);
  auto s = std::make_shared<Query>();
  s->line = cur().line;
  expectWord("SELECT");
  if (isWord("DISTINCT")) unsupported("DISTINCT");
  accept("ALL");
  if (accept("TOP")) {
    if (acceptSymbol("(")) {
      s->top = scalar();
      expectSymbol(")");
    } else {
      s->top = primary();
    }
    if (isWord("PERCENT") || isWord("WITH")) unsupported("TOP " + upperAscii(cur().text));
  }
  commaList([&] {
    SelectItem item;
    if (acceptSymbol("*")) {
      item.star = true;
    } else if (isName() && isSymbol(".", 1) && isSymbol("*", 2)) {
      skip(3);
      item.star = true;
    } else if (cur().kind == Tok::Variable && cur().text.rfind("@@", 0) != 0 &&
               (isSymbol("=", 1) || isSymbol("+=", 1))) {
      if (isSymbol("+=", 1)) unsupported("+= in SELECT");
      item.assignVariable = variableUse();
      skip();
      item.expr = scalar();
    } else if ((isName() || cur().kind == Tok::String) && isSymbol("=", 1)) {
      item.alias = next().text;
      skip();
      item.expr = scalar();
    } else {
      item.expr = scalar();
      if (accept("AS")) {
        if (!isName() && cur().kind != Tok::String) fail();
        item.alias = next().text;
      } else if (isName() || cur().kind == Tok::String) {
        item.alias = next().text;
      }
    }
    if (!s->items.empty() && s->items.front().assignVariable.empty() != item.assignVariable.empty())
      throw parseError(message(messages::AssignmentWithRetrieval), s->line);
    s->items.push_back(std::move(item));
  });
  if (isWord("INTO")) unsupported("SELECT INTO");
  if (accept("FROM")) {
    s->from = tableRef();
    if (isSymbol(",") || isWord("JOIN") || isWord("INNER") || isWord("LEFT") || isWord("RIGHT") ||
        isWord("CROSS") || isWord("FULL") || isWord("OUTER"))
      unsupported("joins");
  }
  if (accept("WHERE")) {
    s->where = condition();
  }
  if (isWord("GROUP") || isWord("HAVING")) unsupported(upperAscii(cur().text));
  if (accept("ORDER")) {
    expectWord("BY");
    commaList([&] {
      OrderItem o;
      o.expr = scalar();
      if (!accept("ASC")) o.descending = accept("DESC");
      s->order.push_back(std::move(o));
    });
  }
  if (isWord("UNION") || isWord("EXCEPT") || isWord("INTERSECT") || isWord("OPTION"))
    unsupported(upperAscii(cur().text));
  return s;
}

TableRef ExpressionParser::tableRef() {
  TableRef r;
  r.line = cur().line;
  std::vector<std::string> parts{name()};
  while (isSymbol(".")) {
    skip();
    parts.push_back(isSymbol(".") ? std::string() : name());
  }
  if (parts.size() > 3) unsupported("four-part names");
  r.object = parts.back();
  if (parts.size() >= 2) r.schema = parts[parts.size() - 2];
  if (parts.size() == 3) {
    r.database = parts[0];
    r.hasDatabase = true;
  }
  if (isSymbol("(")) unsupported("table-valued functions");
  if (accept("AS")) {
    r.alias = name();
  } else if (isName()) {
    r.alias = next().text;
  }
  if (isWord("WITH") && isSymbol("(", 1)) {
    skip(2);
    while (!isSymbol(")")) {
      if (atEnd()) fail();
      skip();
    }
    skip();
  }
  return r;
}

TypeSpec ExpressionParser::type(int ordinal) {
  if (!isName() && !(cur().kind == Tok::Word)) fail();
  const Token& k = next();
  std::string w = upperAscii(k.text);
  TypeSpec t;
  bool stringType = true;
  if (w == "VARCHAR" || w == "CHAR") t = varcharType(1), t.fixed = w == "CHAR";
  else if (w == "NVARCHAR" || w == "NCHAR") t = nvarcharType(1), t.fixed = w == "NCHAR";
  else {
    stringType = false;
    if (w == "SYSNAME") t = nvarcharType(128);
    else if (w == "INT" || w == "INTEGER") t = intType();
    else if (w == "SMALLINT") t = {SqlType::SmallInt, 0, false};
    else if (w == "TINYINT") t = {SqlType::TinyInt, 0, false};
    else if (w == "BIGINT") t = {SqlType::BigInt, 0, false};
    else if (w == "BIT") t = {SqlType::Bit, 0, false};
    else if (w == "DATETIME") t = datetimeType();
    else
      throw parseError(message(messages::UnknownType, {ordinal, k.text}), k.line);
  }
  if (stringType && acceptSymbol("(")) {
    if (isWord("MAX")) {
      if (t.fixed) fail();
      skip();
      t.length = 0;
    } else {
      // A length is a whole number; SQL Server reads anything else there, ".10" among them, as a syntax error.
      if (cur().kind == Tok::Number && cur().text.find('.') != std::string::npos) fail();
      int64_t n = integer();
      int limit = t.type == SqlType::NVarChar ? 4000 : 8000;
      if (n <= 0) throw parseError(message(messages::InvalidLength, {k.line, n}), k.line);
      if (n > limit)
        throw parseError(message(messages::TypeTooLarge, {n, text::lower(k.text), limit}), k.line);
      t.length = static_cast<int>(n);
    }
    expectSymbol(")");
  }
  return t;
}

Datum ExpressionParser::number(bool negative) {
  int64_t v = integer(negative);
  bool fitsInt = v >= INT32_MIN && v <= INT32_MAX;
  return intDatum(v, fitsInt ? SqlType::Int : SqlType::BigInt);
}

ExprPtr ExpressionParser::make(ExprKind kind, int line) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->line = line;
  return e;
}

ExprPtr ExpressionParser::variableExpr() {
  int line = cur().line;
  std::string name = variableUse();
  std::optional<Global> global = globalByName(name);
  auto e = make(global ? ExprKind::Global : ExprKind::Variable, line);
  e->name = name;
  if (global) e->global = *global;
  return e;
}

ExprPtr ExpressionParser::condition() { return orCondition(); }

ExprPtr ExpressionParser::orCondition() {
  return leftAssociative(ExprKind::Or, &ExpressionParser::andCondition, [this] { return isWord("OR"); });
}

ExprPtr ExpressionParser::andCondition() {
  return leftAssociative(ExprKind::And, &ExpressionParser::notCondition, [this] { return isWord("AND"); });
}

ExprPtr ExpressionParser::notCondition() {
  if (isWord("NOT")) {
    Nesting nesting(*this);
    auto e = make(ExprKind::Not, next().line);
    e->args.push_back(notCondition());
    return e;
  }
  return predicate();
}

bool ExpressionParser::predicateFollows() const {
  if (cur().kind == Tok::Symbol) {
    static const std::set<std::string> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>",
                                              "+", "-", "*", "/", "%", "&", "|", "^"};
    return ops.count(cur().text) > 0;
  }
  return isWord("IN") || isWord("LIKE") || isWord("IS") || isWord("BETWEEN") ||
         (isWord("NOT") && (isWord("IN", 1) || isWord("LIKE", 1) || isWord("BETWEEN", 1)));
}

// A condition's smallest part: EXISTS, a condition in parentheses, or an expression and the comparison or the test
// after it.
ExprPtr ExpressionParser::predicate() {
  if (isWord("EXISTS")) return exists();
  if (ExprPtr inner = parenthesisedCondition()) return inner;
  auto left = scalar();
  if (cur().kind == Tok::Symbol) {
    static const std::set<std::string> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    if (ops.count(cur().text)) return comparison(std::move(left));
  }
  bool negated = false;
  if (isWord("NOT") && (isWord("IN", 1) || isWord("LIKE", 1) || isWord("BETWEEN", 1))) negated = accept("NOT");
  if (isWord("IN")) return in(std::move(left), negated);
  if (isWord("LIKE")) return like(std::move(left), negated);
  if (isWord("BETWEEN")) return between(std::move(left), negated);
  if (!negated && isWord("IS")) return isNull(std::move(left));
  fail();
}

ExprPtr ExpressionParser::exists() {
  auto e = make(ExprKind::Exists, next().line);
  expectSymbol("(");
  e->select = select();
  expectSymbol(")");
  return e;
}

// "(" opens a condition, or an expression that an operator follows: "(a = 1) and …" or "(a) + 1 = 2". It is read
// as a condition first, and a place where that failed is not tried again.
ExprPtr ExpressionParser::parenthesisedCondition() {
  if (!isSymbol("(") || isWord("SELECT", 1) || notConditions_.count(position())) return nullptr;
  const size_t saved = position();
  try {
    Nesting nesting(*this);
    skip();
    auto inner = condition();
    expectSymbol(")");
    if (!predicateFollows()) return inner;
  } catch (const ParseError& e) {
    // Too deep is too deep whichever way the text is read.
    if (e.message.number == messages::NestedTooDeeply.number) throw;
  }
  notConditions_.insert(saved);
  rewind(saved);
  return nullptr;
}

ExprPtr ExpressionParser::comparison(ExprPtr left) {
  auto e = make(ExprKind::Compare, cur().line);
  e->name = next().text;
  // The evaluator knows one spelling of each operator.
  if (e->name == "!=") e->name = "<>";
  if (e->name == "!<") e->name = ">=";
  if (e->name == "!>") e->name = "<=";
  e->args.push_back(std::move(left));
  e->args.push_back(scalar());
  return e;
}

ExprPtr ExpressionParser::in(ExprPtr operand, bool negated) {
  auto e = make(ExprKind::In, next().line);
  e->negated = negated;
  e->operand = std::move(operand);
  expectSymbol("(");
  if (isWord("SELECT")) e->select = select();
  else commaList([&] { e->args.push_back(scalar()); });
  expectSymbol(")");
  return e;
}

ExprPtr ExpressionParser::like(ExprPtr operand, bool negated) {
  auto e = make(ExprKind::Like, next().line);
  e->negated = negated;
  e->operand = std::move(operand);
  e->args.push_back(scalar());
  if (accept("ESCAPE")) e->elseExpr = scalar();
  return e;
}

ExprPtr ExpressionParser::between(ExprPtr operand, bool negated) {
  auto e = make(ExprKind::Between, next().line);
  e->negated = negated;
  e->operand = std::move(operand);
  e->args.push_back(scalar());
  expectWord("AND");
  e->args.push_back(scalar());
  return e;
}

ExprPtr ExpressionParser::isNull(ExprPtr operand) {
  auto e = make(ExprKind::IsNull, next().line);
  e->negated = accept("NOT");
  expectWord("NULL");
  e->operand = std::move(operand);
  return e;
}

ExprPtr ExpressionParser::scalar() {
  return leftAssociative(ExprKind::Arith, &ExpressionParser::term, [this] {
    return isSymbol("+") || isSymbol("-") || isSymbol("&") || isSymbol("|") || isSymbol("^");
  });
}

ExprPtr ExpressionParser::term() {
  return leftAssociative(ExprKind::Arith, &ExpressionParser::unary,
                         [this] { return isSymbol("*") || isSymbol("/") || isSymbol("%"); });
}

// The operators of one precedence level, taken from the left: a op b op c is (a op b) op c.
ExprPtr ExpressionParser::leftAssociative(ExprKind kind, ExprPtr (ExpressionParser::*operand)(),
                                          const std::function<bool()>& atOperator) {
  ExprPtr left = (this->*operand)();
  Nesting nesting(*this, 0);
  while (atOperator()) {
    nesting.deepen();
    auto e = make(kind, cur().line);
    e->name = upperAscii(next().text);
    e->args.push_back(std::move(left));
    e->args.push_back((this->*operand)());
    left = std::move(e);
  }
  return left;
}

ExprPtr ExpressionParser::unary() {
  if (isSymbol("-") && peek(1).kind == Tok::Number) {
    auto e = make(ExprKind::Literal, next().line);
    e->literal = number(true);
    return e;
  }
  if (isSymbol("-") || isSymbol("~")) {
    Nesting nesting(*this);
    auto e = make(isSymbol("-") ? ExprKind::Negate : ExprKind::BitNot, next().line);
    e->args.push_back(unary());
    return e;
  }
  if (acceptSymbol("+")) {
    Nesting nesting(*this);
    return unary();
  }
  return primary();
}

// Every operand nests a level, so that parentheses or subqueries inside one another are refused (191) before
// the parser or the evaluator can run out of stack.
ExprPtr ExpressionParser::primary() {
  Nesting nesting(*this);
  const Token& k = cur();
  switch (k.kind) {
    case Tok::Number: return literalExpr(number(false), k.line);
    case Tok::String: {
      Datum value = literal(k);
      skip();
      return literalExpr(std::move(value), k.line);
    }
    case Tok::Variable: return variableExpr();
    case Tok::Symbol: return parenthesised();
    case Tok::Word: return wordOperand();
    case Tok::QuotedIdent: return column();
    case Tok::End: break;
  }
  fail();
}

ExprPtr ExpressionParser::literalExpr(Datum value, int line) {
  auto e = make(ExprKind::Literal, line);
  e->literal = std::move(value);
  return e;
}

ExprPtr ExpressionParser::parenthesised() {
  const int line = cur().line;
  if (!isSymbol("(")) fail();
  skip();
  ExprPtr e;
  if (isWord("SELECT")) {
    e = make(ExprKind::Subquery, line);
    e->select = select();
  } else {
    e = scalar();
  }
  expectSymbol(")");
  return e;
}

ExprPtr ExpressionParser::wordOperand() {
  const std::string w = upperAscii(cur().text);
  if (w == "NULL") return literalExpr(nullOf(intType()), next().line);
  if (w == "CASE") return caseExpr();
  if (w == "CAST") return cast();
  if (w == "CONVERT") return convertCall();
  if (isSymbol("(", 1)) return functionCall();
  if (isReserved(w)) return niladicFunction();
  return column();
}

ExprPtr ExpressionParser::cast() {
  auto e = make(ExprKind::Cast, next().line);
  expectSymbol("(");
  e->args.push_back(scalar());
  expectWord("AS");
  e->castType = castTarget();
  expectSymbol(")");
  return e;
}

ExprPtr ExpressionParser::convertCall() {
  auto e = make(ExprKind::Cast, next().line);
  expectSymbol("(");
  e->castType = castTarget();
  expectSymbol(",");
  e->args.push_back(scalar());
  if (acceptSymbol(",")) e->args.push_back(scalar());
  expectSymbol(")");
  return e;
}

ExprPtr ExpressionParser::functionCall() {
  const Token& k = cur();
  const std::string w = upperAscii(k.text);
  std::optional<Function> function = functionByName(w);
  if (!function) {
    if (isReserved(w)) fail();
    throw parseError(message(messages::UnknownFunction, {k.text}), k.line);
  }
  skip(2);
  auto e = make(ExprKind::Function, k.line);
  e->name = w;
  e->function = *function;
  if (*function == Function::Count && acceptSymbol("*")) {
    e->kind = ExprKind::CountStar;
  } else if (!isSymbol(")")) {
    commaList([&] { e->args.push_back(scalar()); });
  }
  expectSymbol(")");
  return e;
}

ExprPtr ExpressionParser::niladicFunction() {
  static constexpr struct {
    std::string_view word;
    const char* name;
    Function function;
  } niladic[] = {{"CURRENT_TIMESTAMP", "GETDATE", Function::GetDate},
                 {"SYSTEM_USER", "SUSER_SNAME", Function::SuserSname}};
  const std::string w = upperAscii(cur().text);
  for (const auto& n : niladic) {
    if (n.word != w) continue;
    auto e = make(ExprKind::Function, next().line);
    e->name = n.name;
    e->function = n.function;
    return e;
  }
  fail();
}

ExprPtr ExpressionParser::column() {
  auto e = make(ExprKind::Column, cur().line);
  std::vector<std::string> parts{next().text};
  while (isSymbol(".")) {
    skip();
    parts.push_back(name());
  }
  e->name = parts.back();
  parts.pop_back();
  e->qualifier = parts;
  return e;
}

TypeSpec ExpressionParser::castTarget() {
  bool hasLength = isSymbol("(", 1);
  TypeSpec t = type(1);
  if (t.isString() && !hasLength && t.length == 1) t.length = 30;
  return t;
}

ExprPtr ExpressionParser::caseExpr() {
  auto e = make(ExprKind::Case, next().line);
  if (!isWord("WHEN")) e->operand = scalar();
  while (accept("WHEN")) {
    e->args.push_back(e->operand ? scalar() : condition());
    expectWord("THEN");
    e->args.push_back(scalar());
  }
  if (e->args.empty()) fail();
  if (accept("ELSE")) {
    e->elseExpr = scalar();
  }
  expectWord("END");
  return e;
}

}  // namespace standin
