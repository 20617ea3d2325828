#include "engine/syntax/statement_parser.h"

#include <set>

#include "engine/core/messages.h"

namespace standin {

Batch StatementParser::batch() {
  Batch b;
  while (!atEnd()) {
    if (acceptSymbol(";")) {
      continue;
    }
    b.statements.push_back(statement(b.statements.empty()));
  }
  return b;
}

std::vector<ParamDecl> StatementParser::parameters() {
  std::vector<ParamDecl> out;
  while (!atEnd()) {
    ParamDecl p;
    if (cur().kind != Tok::Variable) fail();
    p.name = next().text;
    accept("AS");
    p.type = type(static_cast<int>(out.size()) + 1);
    p.output = accept("OUTPUT") || accept("OUT");
    out.push_back(p);
    if (acceptSymbol(",")) {
      continue;
    }
    if (!atEnd()) fail();
  }
  return out;
}

StmtPtr StatementParser::statement(bool first) {
  Nesting nesting(*this);
  int line = cur().line;
  StmtPtr s = statementBody(first);
  s->line = line;
  acceptSymbol(";");
  return s;
}

// A statement is known by its first word. A word that begins none is the name of a procedure when it opens the
// batch, which SQL Server runs as if EXEC stood before it.
StmtPtr StatementParser::statementBody(bool first) {
  const Token& k = cur();
  if (k.kind != Tok::Word) {
    if (first && k.kind == Tok::QuotedIdent) return execProc(false);
    fail();
  }
  using Form = StmtPtr (StatementParser::*)();
  static constexpr struct {
    std::string_view word;
    Form parse;
  } forms[] = {
      {"SELECT", &StatementParser::selectStmt},
      {"DECLARE", &StatementParser::declareStmt},
      {"SET", &StatementParser::setStmt},
      {"IF", &StatementParser::ifStmt},
      {"WHILE", &StatementParser::whileStmt},
      {"BEGIN", &StatementParser::block},
      {"BREAK", &StatementParser::loopJump},
      {"CONTINUE", &StatementParser::loopJump},
      {"RETURN", &StatementParser::returnStmt},
      {"PRINT", &StatementParser::print},
      {"RAISERROR", &StatementParser::raiserror},
      {"USE", &StatementParser::use},
      {"EXEC", &StatementParser::exec},
      {"EXECUTE", &StatementParser::exec},
      {"OPEN", &StatementParser::cursorStmt},
      {"CLOSE", &StatementParser::cursorStmt},
      {"DEALLOCATE", &StatementParser::cursorStmt},
      {"FETCH", &StatementParser::fetch},
      {"WAITFOR", &StatementParser::waitfor},
      {"ALTER", &StatementParser::alter},
      {"CREATE", &StatementParser::create},
      {"DROP", &StatementParser::drop},
      {"DBCC", &StatementParser::dbcc},
      {"BACKUP", &StatementParser::backup},
      {"RESTORE", &StatementParser::restore},
      {"GRANT", &StatementParser::grant},
  };
  const std::string w = upperAscii(k.text);
  for (const auto& form : forms)
    if (form.word == w) return (this->*form.parse)();
  if (first && !isReserved(w)) return execProc(false);
  if (isReserved(w)) unsupported(w);
  fail();
}

StmtPtr StatementParser::selectStmt() {
  auto s = std::make_unique<SelectS>();
  s->select = select();
  return s;
}

StmtPtr StatementParser::ifStmt() {
  skip();
  auto s = std::make_unique<IfS>();
  s->condition = condition();
  s->then = nested();
  if (accept("ELSE")) s->otherwise = nested();
  return s;
}

StmtPtr StatementParser::whileStmt() {
  skip();
  auto s = std::make_unique<WhileS>();
  s->condition = condition();
  loopDepth_++;
  s->body = nested();
  loopDepth_--;
  return s;
}

StmtPtr StatementParser::block() {
  if (isWord("TRAN", 1) || isWord("TRANSACTION", 1) || isWord("TRY", 1) || isWord("DISTRIBUTED", 1))
    unsupported("BEGIN " + upperAscii(peek(1).text));
  skip();
  auto s = std::make_unique<BlockS>();
  while (!isWord("END")) {
    if (atEnd()) fail();
    if (acceptSymbol(";")) continue;
    s->body.push_back(statement(false));
  }
  skip();
  return s;
}

StmtPtr StatementParser::loopJump() {
  const bool isBreak = isWord("BREAK");
  if (loopDepth_ == 0)
    throw parseError(message(isBreak ? messages::BreakOutsideLoop : messages::ContinueOutsideLoop), cur().line);
  skip();
  return std::make_unique<SimpleS>(isBreak ? StmtKind::Break : StmtKind::Continue);
}

StmtPtr StatementParser::returnStmt() {
  skip();
  return std::make_unique<SimpleS>(StmtKind::Return);
}

StmtPtr StatementParser::print() {
  skip();
  auto s = std::make_unique<PrintS>();
  s->value = scalar();
  return s;
}

StmtPtr StatementParser::use() {
  skip();
  auto s = std::make_unique<UseS>();
  s->database = name();
  return s;
}

StmtPtr StatementParser::exec() {
  skip();
  if (isSymbol("(")) return execString();
  return execProc(true);
}

StmtPtr StatementParser::cursorStmt() {
  const std::string w = upperAscii(next().text);
  auto s = std::make_unique<CursorS>(w == "OPEN" ? StmtKind::Open : w == "CLOSE" ? StmtKind::Close
                                                                                 : StmtKind::Deallocate);
  if (accept("GLOBAL")) s->global = true;
  s->cursor = name();
  return s;
}

StmtPtr StatementParser::waitfor() {
  skip();
  if (!accept("DELAY")) {
    if (isWord("TIME")) unsupported("WAITFOR TIME");
    fail();
  }
  auto s = std::make_unique<WaitforS>();
  s->delay = primary();
  return s;
}

StmtPtr StatementParser::nested() {
  if (atEnd()) fail();
  return statement(false);
}

StmtPtr StatementParser::declareStmt() {
  skip();
  if (isName() && (isWord("CURSOR", 1) || isWord("SCROLL", 1) || isWord("INSENSITIVE", 1) ||
                   isWord("LOCAL", 1) || isWord("GLOBAL", 1) || isWord("FORWARD_ONLY", 1) ||
                   isWord("STATIC", 1) || isWord("KEYSET", 1) || isWord("DYNAMIC", 1) ||
                   isWord("FAST_FORWARD", 1) || isWord("READ_ONLY", 1)))
    return declareCursor();
  auto s = std::make_unique<DeclareS>();
  int ordinal = 1;
  commaList([&] {
    if (cur().kind != Tok::Variable || cur().text.rfind("@@", 0) == 0) fail();
    const Token& v = next();
    VarDecl d;
    d.name = v.text;
    accept("AS");
    if (isWord("TABLE") || isWord("CURSOR")) unsupported(upperAscii(cur().text) + " variables");
    d.type = type(ordinal++);
    if (acceptSymbol("=")) {
      d.init = scalar();
    }
    declare(v);
    s->vars.push_back(std::move(d));
  });
  return s;
}

StmtPtr StatementParser::declareCursor() {
  auto s = std::make_unique<DeclareCursorS>();
  s->name = name();
  while (!isWord("CURSOR")) {
    if (accept("SCROLL")) s->scroll = true;
    else if (!accept("INSENSITIVE")) fail();
  }
  skip();
  static const std::set<std::string> options = {"LOCAL",   "GLOBAL",  "FORWARD_ONLY", "SCROLL",       "STATIC",
                                                "KEYSET",  "DYNAMIC", "FAST_FORWARD", "READ_ONLY",    "SCROLL_LOCKS",
                                                "OPTIMISTIC", "TYPE_WARNING"};
  while (cur().kind == Tok::Word && options.count(upperAscii(cur().text))) {
    std::string o = upperAscii(next().text);
    if (o == "SCROLL" || o == "STATIC" || o == "KEYSET" || o == "DYNAMIC") s->scroll = true;
    if (o == "LOCAL") s->local = true;
  }
  expectWord("FOR");
  if (!isWord("SELECT")) fail();
  s->select = select();
  if (isWord("FOR")) unsupported("FOR UPDATE");
  return s;
}

StmtPtr StatementParser::setStmt() {
  skip();
  if (cur().kind == Tok::Variable) {
    auto s = std::make_unique<SetVariableS>();
    s->name = variableUse();
    if (cur().kind != Tok::Symbol) fail();
    std::string op = cur().text;
    if (op != "=" && op != "+=" && op != "-=" && op != "*=" && op != "/=") fail();
    skip();
    s->op = op;
    s->value = scalar();
    return s;
  }
  auto s = std::make_unique<SetOptionS>();
  while (true) {
    if (cur().kind != Tok::Word) fail();
    std::string o = upperAscii(next().text);
    if (o == "TRANSACTION") {
      expectWord("ISOLATION");
      expectWord("LEVEL");
      while (cur().kind == Tok::Word) skip();
      s->options.push_back(o);
      return s;
    }
    s->options.push_back(o);
    if (!isSymbol(",")) break;
    skip();
  }
  if (isWord("ON") || isWord("OFF")) s->value = upperAscii(next().text);
  else if (cur().kind == Tok::Number || cur().kind == Tok::Word || cur().kind == Tok::String) s->value = next().text;
  else if (isSymbol("-") && peek(1).kind == Tok::Number) {
    skip();
    s->value = "-" + next().text;
  } else fail();
  checkSetOptions(*s);
  return s;
}

// Options that would change what later statements mean are refused rather than accepted and ignored.
void StatementParser::checkSetOptions(const SetOptionS& set) const {
  static const std::set<std::string> accepted = {
      "NOCOUNT", "ANSI_NULLS", "ANSI_WARNINGS", "ANSI_PADDING", "ANSI_NULL_DFLT_ON", "ANSI_NULL_DFLT_OFF",
      "ANSI_DEFAULTS", "QUOTED_IDENTIFIER", "CONCAT_NULL_YIELDS_NULL", "ARITHABORT", "ARITHIGNORE",
      "NUMERIC_ROUNDABORT", "TEXTSIZE", "DATEFORMAT", "DATEFIRST", "LANGUAGE", "LOCK_TIMEOUT", "XACT_ABORT",
      "IMPLICIT_TRANSACTIONS", "CURSOR_CLOSE_ON_COMMIT", "ROWCOUNT", "DEADLOCK_PRIORITY", "NO_BROWSETABLE",
      "STATISTICS", "NOEXEC", "PARSEONLY", "FMTONLY", "SHOWPLAN_ALL", "SHOWPLAN_TEXT", "SHOWPLAN_XML",
      "QUERY_GOVERNOR_COST_LIMIT", "FORCEPLAN", "CONTEXT_INFO"};
  static const std::set<std::string> onlyOff = {"NOEXEC", "PARSEONLY", "FMTONLY", "SHOWPLAN_ALL", "SHOWPLAN_TEXT",
                                                "SHOWPLAN_XML", "XACT_ABORT", "IMPLICIT_TRANSACTIONS", "FORCEPLAN",
                                                "NUMERIC_ROUNDABORT", "ANSI_NULL_DFLT_OFF"};
  static const std::set<std::string> onlyOn = {"ANSI_NULLS", "QUOTED_IDENTIFIER", "CONCAT_NULL_YIELDS_NULL"};
  for (const auto& o : set.options) {
    if (!accepted.count(o)) throw parseError(message(messages::UnknownSetOption, {o}), cur().line);
    if ((onlyOff.count(o) && set.value == "ON") || (onlyOn.count(o) && set.value == "OFF") ||
        (o == "ROWCOUNT" && set.value != "0") || o == "STATISTICS" || o == "CONTEXT_INFO")
      unsupported("SET " + o + (set.value.empty() ? "" : " " + set.value));
  }
}

StmtPtr StatementParser::raiserror() {
  skip();
  auto s = std::make_unique<RaiserrorS>();
  expectSymbol("(");
  commaList([&] { s->args.push_back(scalar()); });
  expectSymbol(")");
  if (s->args.size() < 3) failAt(position() - 1);
  if (accept("WITH")) {
    commaList([&] {
      std::string o = upperAscii(name());
      if (o != "NOWAIT" && o != "LOG" && o != "SETERROR") failAt(position() - 1);
      s->with.push_back(o);
    });
  }
  return s;
}

StmtPtr StatementParser::execString() {
  auto s = std::make_unique<ExecStringS>();
  expectSymbol("(");
  while (true) {
    if (cur().kind == Tok::String) {
      auto e = std::make_unique<Expr>();
      e->line = cur().line;
      e->literal = literal(cur());
      skip();
      s->parts.push_back(std::move(e));
    } else if (cur().kind == Tok::Variable) {
      s->parts.push_back(variableExpr());
    } else {
      fail();
    }
    if (!isSymbol("+")) break;
    skip();
  }
  expectSymbol(")");
  if (isWord("AS") || isWord("AT")) unsupported("EXEC " + upperAscii(cur().text));
  return s;
}

StmtPtr StatementParser::execProc(bool afterExec) {
  auto s = std::make_unique<ExecProcS>();
  if (afterExec && cur().kind == Tok::Variable && isSymbol("=", 1)) {
    s->returnVariable = variableUse();
    skip();
  }
  if (afterExec && cur().kind == Tok::Variable) unsupported("EXEC @procedure");
  std::vector<std::string> parts{name()};
  while (isSymbol(".")) {
    skip();
    parts.push_back(isSymbol(".") ? std::string() : name());
  }
  if (parts.size() > 3) fail();
  s->procedure = parts.back();
  if (parts.size() == 3) s->database = parts.front();
  while (!atEnd() && !isSymbol(";") && !(cur().kind == Tok::Word && isReserved(cur().text) && !isWord("NULL") &&
                                          !isWord("DEFAULT"))) {
    ProcArg a;
    if (cur().kind == Tok::Variable && isSymbol("=", 1)) {
      a.parameter = next().text;
      skip();
    }
    a.value = argumentValue();
    a.output = accept("OUTPUT") || accept("OUT");
    s->args.push_back(std::move(a));
    if (!isSymbol(",")) break;
    skip();
  }
  return s;
}

ExprPtr StatementParser::argumentValue() {
  if (cur().kind == Tok::Variable) return variableExpr();
  auto e = std::make_unique<Expr>();
  e->line = cur().line;
  if (cur().kind == Tok::String) {
    e->literal = literal(cur());
    skip();
  } else if (cur().kind == Tok::Number || (isSymbol("-") && peek(1).kind == Tok::Number)) {
    bool negative = isSymbol("-");
    if (negative) skip();
    e->literal = number(negative);
  } else if (accept("NULL")) {
    e->literal = nullOf(intType());
  } else {
    fail();
  }
  return e;
}

StmtPtr StatementParser::fetch() {
  skip();
  auto s = std::make_unique<FetchS>();
  static const std::set<std::string> directions = {"NEXT", "PRIOR", "FIRST", "LAST", "ABSOLUTE", "RELATIVE"};
  if (cur().kind == Tok::Word && directions.count(upperAscii(cur().text))) {
    s->direction = upperAscii(next().text);
    if (s->direction == "ABSOLUTE" || s->direction == "RELATIVE") s->offset = primary();
    expectWord("FROM");
  } else if (accept("FROM")) {
  }
  if (accept("GLOBAL")) {
    s->global = true;
  }
  s->cursor = name();
  if (accept("INTO")) commaList([&] { s->into.push_back(variableUse()); });
  return s;
}

}  // namespace standin
