#include "parser.h"

#include <algorithm>
#include <set>

#include "lexer.h"
#include "messages.h"
#include "text.h"

namespace standin {

namespace {

const std::set<std::string> kReserved = {
    "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN", "BREAK",
    "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED", "COALESCE", "COLLATE",
    "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE", "CONTINUE", "CONVERT", "CREATE",
    "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE",
    "DBCC", "DEALLOCATE", "DECLARE", "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT", "DISTRIBUTED",
    "DOUBLE", "DROP", "DUMP", "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT",
    "EXTERNAL", "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE", "FROM", "FULL",
    "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT", "IDENTITYCOL", "IF",
    "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY", "KILL", "LEFT", "LIKE", "LINENO",
    "LOAD", "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT", "NULL", "NULLIF", "OF", "OFF", "OFFSETS", "ON",
    "OPEN", "OPENDATASOURCE", "OPENQUERY", "OPENROWSET", "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER",
    "PERCENT", "PIVOT", "PLAN", "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "PUBLIC", "RAISERROR", "READ",
    "READTEXT", "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT", "RETURN", "REVERT", "REVOKE",
    "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA", "SECURITYAUDIT", "SELECT",
    "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS", "SYSTEM_USER", "TABLE", "TABLESAMPLE",
    "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER", "TRUNCATE", "TRY_CONVERT", "TSEQUAL", "UNION",
    "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE", "USER", "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN",
    "WHERE", "WHILE", "WITH", "WITHIN", "WRITETEXT"};

ParseError parseError(Message m, int line) {
  m.line = line;
  return {m};
}

std::string upperAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, const std::vector<std::string>& predeclared, int codePage)
      : t_(std::move(tokens)), codePage_(codePage) {
    for (const auto& v : predeclared) declared_.insert(text::lower(v));
  }

  Batch batch() {
    Batch b;
    while (!atEnd()) {
      if (isSymbol(";")) {
        pos_++;
        continue;
      }
      b.statements.push_back(statement(b.statements.empty()));
    }
    return b;
  }

  std::vector<ParamDecl> parameters() {
    std::vector<ParamDecl> out;
    while (!atEnd()) {
      ParamDecl p;
      if (cur().kind != Tok::Variable) fail();
      p.name = next().text;
      if (isWord("AS")) pos_++;
      p.type = type(static_cast<int>(out.size()) + 1);
      if (isWord("OUTPUT") || isWord("OUT")) {
        pos_++;
        p.output = true;
      }
      out.push_back(p);
      if (isSymbol(",")) {
        pos_++;
        continue;
      }
      if (!atEnd()) fail();
    }
    return out;
  }

 private:
  // ---- tokens
  // A '…' literal is varchar: what the code page cannot hold is already '?' when the batch is compiled.
  Datum literal(const Token& k) const {
    return stringDatum(k.unicode ? k.text : text::toCodePage(k.text, codePage_), k.unicode);
  }
  const Token& cur() const { return t_[pos_]; }
  const Token& peek(size_t n = 1) const { return t_[std::min(pos_ + n, t_.size() - 1)]; }
  bool atEnd() const { return cur().kind == Tok::End; }
  const Token& next() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }
  bool isWord(const char* w, size_t ahead = 0) const {
    const Token& k = peek(ahead);
    return k.kind == Tok::Word && upperAscii(k.text) == w;
  }
  bool isSymbol(const char* s, size_t ahead = 0) const {
    const Token& k = peek(ahead);
    return k.kind == Tok::Symbol && k.text == s;
  }
  [[noreturn]] void fail() const { failAt(pos_); }
  [[noreturn]] void failAt(size_t at) const {
    size_t p = at;
    if (t_[p].kind == Tok::End && p > 0) p--;
    const Token& k = t_[p];
    if (k.kind == Tok::Word && isReserved(k.text))
      throw parseError(message(messages::syntaxErrorAtKeyword, {k.text}), k.line);
    std::string shown = (k.kind == Tok::String || k.kind == Tok::QuotedIdent) ? k.text : k.raw;
    throw parseError(message(messages::syntaxError, {shown}), k.line);
  }
  [[noreturn]] void unsupported(const std::string& what) const {
    throw parseError(message(messages::notSupported, {what}), cur().line);
  }
  void expectWord(const char* w) {
    if (!isWord(w)) fail();
    pos_++;
  }
  void expectSymbol(const char* s) {
    if (!isSymbol(s)) fail();
    pos_++;
  }
  // A name: a plain word that is not reserved, or a delimited identifier.
  bool isName(size_t ahead = 0) const {
    const Token& k = peek(ahead);
    return k.kind == Tok::QuotedIdent || (k.kind == Tok::Word && !isReserved(k.text));
  }
  std::string name() {
    if (!isName()) fail();
    return next().text;
  }
  std::string variableUse() {
    if (cur().kind != Tok::Variable) fail();
    const Token& v = next();
    checkDeclared(v);
    return v.text;
  }
  void checkDeclared(const Token& v) const {
    if (v.text.rfind("@@", 0) == 0) {
      if (!globalByName(v.text))
        throw parseError(message(messages::undeclaredVariable, {v.text}), v.line);
      return;
    }
    if (!declared_.count(text::lower(v.text)))
      throw parseError(message(messages::undeclaredVariable, {v.text}), v.line);
  }
  void declare(const Token& v) {
    if (!declared_.insert(text::lower(v.text)).second)
      throw parseError(message(messages::variableDeclaredTwice, {v.text}), v.line);
  }

  // ---- statements
  StmtPtr statement(bool first) {
    int line = cur().line;
    StmtPtr s = statementBody(first);
    s->line = line;
    if (isSymbol(";")) pos_++;
    return s;
  }

  StmtPtr statementBody(bool first) {
    const Token& k = cur();
    if (k.kind != Tok::Word) {
      if (first && k.kind == Tok::QuotedIdent) return execProc(false);
      fail();
    }
    std::string w = upperAscii(k.text);
    if (w == "SELECT") {
      auto s = std::make_unique<SelectS>();
      s->select = select();
      return s;
    }
    if (w == "DECLARE") return declareStmt();
    if (w == "SET") return setStmt();
    if (w == "IF") {
      pos_++;
      auto s = std::make_unique<IfS>();
      s->condition = condition();
      s->then = nested();
      if (isWord("ELSE")) {
        pos_++;
        s->otherwise = nested();
      }
      return s;
    }
    if (w == "WHILE") {
      pos_++;
      auto s = std::make_unique<WhileS>();
      s->condition = condition();
      loopDepth_++;
      s->body = nested();
      loopDepth_--;
      return s;
    }
    if (w == "BEGIN") {
      if (isWord("TRAN", 1) || isWord("TRANSACTION", 1) || isWord("TRY", 1) || isWord("DISTRIBUTED", 1))
        unsupported("BEGIN " + upperAscii(peek(1).text));
      pos_++;
      auto s = std::make_unique<BlockS>();
      while (!isWord("END")) {
        if (atEnd()) fail();
        if (isSymbol(";")) {
          pos_++;
          continue;
        }
        s->body.push_back(statement(false));
      }
      pos_++;
      return s;
    }
    if (w == "BREAK" || w == "CONTINUE") {
      if (loopDepth_ == 0)
        throw parseError(message(w == "BREAK" ? messages::breakOutsideLoop : messages::continueOutsideLoop), k.line);
      pos_++;
      return std::make_unique<SimpleS>(w == "BREAK" ? StmtKind::Break : StmtKind::Continue);
    }
    if (w == "RETURN") {
      pos_++;
      return std::make_unique<SimpleS>(StmtKind::Return);
    }
    if (w == "PRINT") {
      pos_++;
      auto s = std::make_unique<PrintS>();
      s->value = scalar();
      return s;
    }
    if (w == "RAISERROR") return raiserror();
    if (w == "USE") {
      pos_++;
      auto s = std::make_unique<UseS>();
      s->database = name();
      return s;
    }
    if (w == "EXEC" || w == "EXECUTE") {
      pos_++;
      if (isSymbol("(")) return execString();
      return execProc(true);
    }
    if (w == "OPEN" || w == "CLOSE" || w == "DEALLOCATE") {
      pos_++;
      auto s = std::make_unique<CursorS>(w == "OPEN" ? StmtKind::Open : w == "CLOSE" ? StmtKind::Close
                                                                                     : StmtKind::Deallocate);
      if (isWord("GLOBAL")) {
        pos_++;
        s->global = true;
      }
      s->cursor = name();
      return s;
    }
    if (w == "FETCH") return fetch();
    if (w == "WAITFOR") {
      pos_++;
      if (!isWord("DELAY")) {
        if (isWord("TIME")) unsupported("WAITFOR TIME");
        fail();
      }
      pos_++;
      auto s = std::make_unique<WaitforS>();
      s->delay = primary();
      return s;
    }
    if (w == "ALTER") return alter();
    if (w == "CREATE") return create();
    if (w == "DROP") return drop();
    if (w == "DBCC") return dbcc();
    if (w == "BACKUP") return backup();
    if (first && !isReserved(w)) return execProc(false);
    if (isReserved(w)) unsupported(w);
    fail();
  }

  StmtPtr nested() {
    if (atEnd()) fail();
    return statement(false);
  }

  StmtPtr declareStmt() {
    pos_++;
    if (isName() && (isWord("CURSOR", 1) || isWord("SCROLL", 1) || isWord("INSENSITIVE", 1) ||
                     isWord("LOCAL", 1) || isWord("GLOBAL", 1) || isWord("FORWARD_ONLY", 1) ||
                     isWord("STATIC", 1) || isWord("KEYSET", 1) || isWord("DYNAMIC", 1) ||
                     isWord("FAST_FORWARD", 1) || isWord("READ_ONLY", 1)))
      return declareCursor();
    auto s = std::make_unique<DeclareS>();
    int ordinal = 1;
    while (true) {
      if (cur().kind != Tok::Variable || cur().text.rfind("@@", 0) == 0) fail();
      const Token& v = next();
      VarDecl d;
      d.name = v.text;
      if (isWord("AS")) pos_++;
      if (isWord("TABLE") || isWord("CURSOR")) unsupported(upperAscii(cur().text) + " variables");
      d.type = type(ordinal++);
      if (isSymbol("=")) {
        pos_++;
        d.init = scalar();
      }
      declare(v);
      s->vars.push_back(std::move(d));
      if (!isSymbol(",")) break;
      pos_++;
    }
    return s;
  }

  StmtPtr declareCursor() {
    auto s = std::make_unique<DeclareCursorS>();
    s->name = name();
    while (!isWord("CURSOR")) {
      if (isWord("SCROLL")) s->scroll = true;
      else if (!isWord("INSENSITIVE")) fail();
      pos_++;
    }
    pos_++;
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

  StmtPtr setStmt() {
    pos_++;
    if (cur().kind == Tok::Variable) {
      auto s = std::make_unique<SetVariableS>();
      s->name = variableUse();
      if (cur().kind != Tok::Symbol) fail();
      std::string op = cur().text;
      if (op != "=" && op != "+=" && op != "-=" && op != "*=" && op != "/=") fail();
      pos_++;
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
        while (cur().kind == Tok::Word) pos_++;
        s->options.push_back(o);
        return s;
      }
      s->options.push_back(o);
      if (!isSymbol(",")) break;
      pos_++;
    }
    if (isWord("ON") || isWord("OFF")) s->value = upperAscii(next().text);
    else if (cur().kind == Tok::Number || cur().kind == Tok::Word || cur().kind == Tok::String) s->value = next().text;
    else if (isSymbol("-") && peek(1).kind == Tok::Number) {
      pos_++;
      s->value = "-" + next().text;
    } else fail();
    checkSetOptions(*s);
    return s;
  }

  // Options that would change what later statements mean are refused rather than accepted and ignored.
  void checkSetOptions(const SetOptionS& s) const {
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
    for (const auto& o : s.options) {
      if (!accepted.count(o)) throw parseError(message(messages::unknownSetOption, {o}), cur().line);
      if ((onlyOff.count(o) && s.value == "ON") || (onlyOn.count(o) && s.value == "OFF") ||
          (o == "ROWCOUNT" && s.value != "0") || o == "STATISTICS" || o == "CONTEXT_INFO")
        unsupported("SET " + o + (s.value.empty() ? "" : " " + s.value));
    }
  }

  StmtPtr raiserror() {
    pos_++;
    auto s = std::make_unique<RaiserrorS>();
    expectSymbol("(");
    s->args.push_back(scalar());
    while (isSymbol(",")) {
      pos_++;
      s->args.push_back(scalar());
    }
    expectSymbol(")");
    if (s->args.size() < 3) failAt(pos_ - 1);
    if (isWord("WITH")) {
      pos_++;
      while (true) {
        std::string o = upperAscii(name());
        if (o != "NOWAIT" && o != "LOG" && o != "SETERROR") failAt(pos_ - 1);
        s->with.push_back(o);
        if (!isSymbol(",")) break;
        pos_++;
      }
    }
    return s;
  }

  StmtPtr execString() {
    auto s = std::make_unique<ExecStringS>();
    expectSymbol("(");
    while (true) {
      if (cur().kind == Tok::String) {
        auto e = std::make_unique<Expr>();
        e->line = cur().line;
        e->literal = literal(cur());
        pos_++;
        s->parts.push_back(std::move(e));
      } else if (cur().kind == Tok::Variable) {
        s->parts.push_back(variableExpr());
      } else {
        fail();
      }
      if (!isSymbol("+")) break;
      pos_++;
    }
    expectSymbol(")");
    if (isWord("AS") || isWord("AT")) unsupported("EXEC " + upperAscii(cur().text));
    return s;
  }

  StmtPtr execProc(bool afterExec) {
    auto s = std::make_unique<ExecProcS>();
    if (afterExec && cur().kind == Tok::Variable && isSymbol("=", 1)) {
      s->returnVariable = variableUse();
      pos_++;
    }
    if (afterExec && cur().kind == Tok::Variable) unsupported("EXEC @procedure");
    std::vector<std::string> parts{name()};
    while (isSymbol(".")) {
      pos_++;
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
        pos_++;
      }
      a.value = argumentValue();
      if (isWord("OUTPUT") || isWord("OUT")) {
        pos_++;
        a.output = true;
      }
      s->args.push_back(std::move(a));
      if (!isSymbol(",")) break;
      pos_++;
    }
    return s;
  }

  // A procedure argument is a constant or a variable, never an expression.
  ExprPtr argumentValue() {
    if (cur().kind == Tok::Variable) return variableExpr();
    auto e = std::make_unique<Expr>();
    e->line = cur().line;
    if (cur().kind == Tok::String) {
      e->literal = literal(cur());
      pos_++;
    } else if (cur().kind == Tok::Number || (isSymbol("-") && peek(1).kind == Tok::Number)) {
      bool negative = isSymbol("-");
      if (negative) pos_++;
      e->literal = number(negative);
    } else if (isWord("NULL")) {
      pos_++;
      e->literal = nullOf(intType());
    } else {
      fail();
    }
    return e;
  }

  StmtPtr fetch() {
    pos_++;
    auto s = std::make_unique<FetchS>();
    static const std::set<std::string> directions = {"NEXT", "PRIOR", "FIRST", "LAST", "ABSOLUTE", "RELATIVE"};
    if (cur().kind == Tok::Word && directions.count(upperAscii(cur().text))) {
      s->direction = upperAscii(next().text);
      if (s->direction == "ABSOLUTE" || s->direction == "RELATIVE") s->offset = primary();
      expectWord("FROM");
    } else if (isWord("FROM")) {
      pos_++;
    }
    if (isWord("GLOBAL")) {
      pos_++;
      s->global = true;
    }
    s->cursor = name();
    if (isWord("INTO")) {
      pos_++;
      s->into.push_back(variableUse());
      while (isSymbol(",")) {
        pos_++;
        s->into.push_back(variableUse());
      }
    }
    return s;
  }

  std::string databaseName() {
    if (isWord("CURRENT")) {
      pos_++;
      return {};
    }
    return name();
  }

  StmtPtr alter() {
    pos_++;
    if (isWord("SERVER") && isWord("ROLE", 1)) {
      pos_ += 2;
      auto s = std::make_unique<AlterServerRoleS>();
      s->role = name();
      if (isWord("ADD")) s->add = true;
      else if (isWord("DROP")) s->add = false;
      else fail();
      pos_++;
      expectWord("MEMBER");
      s->member = name();
      return s;
    }
    if (isWord("ROLE")) {
      pos_++;
      auto s = std::make_unique<AlterRoleS>();
      s->role = name();
      if (isWord("WITH")) unsupported("ALTER ROLE WITH");
      if (isWord("ADD")) s->add = true;
      else if (isWord("DROP")) s->add = false;
      else fail();
      pos_++;
      expectWord("MEMBER");
      s->member = name();
      return s;
    }
    if (!isWord("DATABASE")) {
      if (cur().kind == Tok::Word) unsupported("ALTER " + upperAscii(cur().text));
      fail();
    }
    pos_++;
    auto s = std::make_unique<AlterDatabaseS>();
    s->database = databaseName();
    if (isWord("ADD")) {
      pos_++;
      if (!isWord("LOG")) unsupported("ALTER DATABASE ADD " + upperAscii(cur().text));
      pos_++;
      expectWord("FILE");
      s->action = AlterAction::AddLogFile;
      s->files = fileSpecs();
      return s;
    }
    if (!isWord("SET")) {
      if (cur().kind == Tok::Word) unsupported("ALTER DATABASE " + upperAscii(cur().text));
      fail();
    }
    pos_++;
    if (isWord("RECOVERY")) {
      pos_++;
      s->action = AlterAction::Recovery;
      if (isWord("SIMPLE")) s->recovery = Recovery::Simple;
      else if (isWord("FULL")) s->recovery = Recovery::Full;
      else if (isWord("BULK_LOGGED")) s->recovery = Recovery::BulkLogged;
      else fail();
      pos_++;
    } else if (isWord("OFFLINE") || isWord("ONLINE") || isWord("READ_ONLY") || isWord("READ_WRITE")) {
      s->action = AlterAction::State;
      s->state = upperAscii(next().text);
    } else {
      if (cur().kind == Tok::Word) unsupported("ALTER DATABASE SET " + upperAscii(cur().text));
      fail();
    }
    if (isWord("WITH")) {
      pos_++;
      if (isWord("NO_WAIT")) {
        pos_++;
        s->termination = "NO_WAIT";
      } else if (isWord("ROLLBACK")) {
        pos_++;
        if (isWord("IMMEDIATE")) {
          pos_++;
          s->termination = "ROLLBACK IMMEDIATE";
        } else if (isWord("AFTER")) {
          pos_++;
          if (cur().kind != Tok::Number) fail();
          pos_++;
          if (isWord("SECONDS")) pos_++;
          s->termination = "ROLLBACK AFTER";
        } else {
          fail();
        }
      } else {
        fail();
      }
    }
    return s;
  }

  int64_t sizePages() {
    if (cur().kind != Tok::Number) fail();
    std::string digits = next().text;
    if (digits.find('.') != std::string::npos) unsupported("fractional sizes");
    int64_t n = std::stoll(digits);
    int64_t kb = n * 1024;  // MB by default
    if (isWord("KB")) kb = n, pos_++;
    else if (isWord("MB")) pos_++;
    else if (isWord("GB")) kb = n * 1024 * 1024, pos_++;
    else if (isWord("TB")) kb = n * 1024 * 1024 * 1024, pos_++;
    return (kb + 7) / 8;
  }

  std::vector<FileSpec> fileSpecs() {
    std::vector<FileSpec> out;
    while (true) {
      expectSymbol("(");
      FileSpec f;
      while (true) {
        if (!isName() && !isWord("FILE")) fail();
        std::string key = upperAscii(next().text);
        expectSymbol("=");
        if (key == "NAME") {
          if (cur().kind == Tok::String) f.name = next().text;
          else f.name = name();
        } else if (key == "FILENAME") {
          if (cur().kind != Tok::String) fail();
          f.fileName = next().text;
        } else if (key == "SIZE") {
          f.sizePages = sizePages();
        } else if (key == "MAXSIZE" || key == "FILEGROWTH") {
          if (isWord("UNLIMITED")) pos_++;
          else {
            sizePages();
            if (isSymbol("%")) pos_++;
          }
        } else {
          failAt(pos_ - 2);
        }
        if (!isSymbol(",")) break;
        pos_++;
      }
      expectSymbol(")");
      if (f.name.empty()) throw parseError(message(messages::fileNameClauseMissing), cur().line);
      out.push_back(f);
      if (!isSymbol(",") || !isSymbol("(", 1)) break;
      pos_++;
    }
    return out;
  }

  StmtPtr create() {
    pos_++;
    if (isWord("LOGIN")) {
      pos_++;
      auto s = std::make_unique<CreateLoginS>();
      s->name = name();
      if (isWord("FROM")) unsupported("CREATE LOGIN FROM");
      expectWord("WITH");
      while (true) {
        std::string key = upperAscii(name());
        expectSymbol("=");
        if (key == "PASSWORD") {
          if (cur().kind != Tok::String) fail();
          s->password = next().text;
          if (isWord("MUST_CHANGE") || isWord("HASHED")) unsupported(upperAscii(cur().text));
        } else if (key == "CHECK_POLICY" || key == "CHECK_EXPIRATION") {
          if (!isWord("ON") && !isWord("OFF")) fail();
          pos_++;
        } else if (key == "DEFAULT_DATABASE" || key == "DEFAULT_LANGUAGE") {
          name();
        } else {
          failAt(pos_ - 2);
        }
        if (!isSymbol(",")) break;
        pos_++;
      }
      return s;
    }
    if (isWord("USER")) {
      pos_++;
      auto s = std::make_unique<CreateUserS>();
      s->name = name();
      if (isWord("FOR") || isWord("FROM")) {
        pos_++;
        if (!isWord("LOGIN")) unsupported("CREATE USER FOR " + upperAscii(cur().text));
        pos_++;
        s->login = name();
      } else if (isWord("WITHOUT")) {
        unsupported("CREATE USER WITHOUT LOGIN");
      }
      if (isWord("WITH")) {
        pos_++;
        expectWord("DEFAULT_SCHEMA");
        expectSymbol("=");
        name();
      }
      return s;
    }
    if (!isWord("DATABASE")) {
      if (cur().kind == Tok::Word) unsupported("CREATE " + upperAscii(cur().text));
      fail();
    }
    pos_++;
    auto s = std::make_unique<CreateDatabaseS>();
    s->name = name();
    if (isWord("ON")) {
      pos_++;
      if (isWord("PRIMARY")) pos_++;
      s->dataFiles = fileSpecs();
    }
    if (isWord("LOG")) {
      pos_++;
      expectWord("ON");
      s->logFiles = fileSpecs();
    }
    if (isWord("COLLATE") || isWord("WITH") || isWord("AS")) unsupported("CREATE DATABASE " + upperAscii(cur().text));
    return s;
  }

  StmtPtr drop() {
    pos_++;
    if (!isWord("DATABASE")) {
      if (cur().kind == Tok::Word) unsupported("DROP " + upperAscii(cur().text));
      fail();
    }
    pos_++;
    auto s = std::make_unique<DropDatabaseS>();
    if (isWord("IF") && isWord("EXISTS", 1)) {
      pos_ += 2;
      s->ifExists = true;
    }
    s->names.push_back(name());
    while (isSymbol(",")) {
      pos_++;
      s->names.push_back(name());
    }
    return s;
  }

  StmtPtr dbcc() {
    pos_++;
    auto s = std::make_unique<DbccS>();
    if (cur().kind != Tok::Word) fail();
    s->command = upperAscii(next().text);
    if (s->command != "SHRINKFILE" && s->command != "STANDIN_GROWLOG") unsupported("DBCC " + s->command);
    expectSymbol("(");
    if (!isSymbol(")")) {
      while (true) {
        if (isWord("TRUNCATEONLY") || isWord("NOTRUNCATE") || isWord("EMPTYFILE")) {
          s->option = upperAscii(next().text);
          if (s->option == "EMPTYFILE") unsupported("EMPTYFILE");
        } else if (isName() && !isSymbol("(", 1) && !isSymbol(".", 1)) {
          auto e = std::make_unique<Expr>();
          e->line = cur().line;
          e->literal = stringDatum(next().text, true);
          s->args.push_back(std::move(e));
        } else {
          s->args.push_back(scalar());
        }
        if (!isSymbol(",")) break;
        pos_++;
      }
    }
    expectSymbol(")");
    if (isWord("WITH")) {
      pos_++;
      while (true) {
        std::string o = upperAscii(name());
        if (o != "NO_INFOMSGS" && o != "WAIT_AT_LOW_PRIORITY") failAt(pos_ - 1);
        s->with.push_back(o);
        if (!isSymbol(",")) break;
        pos_++;
      }
    }
    return s;
  }

  StmtPtr backup() {
    pos_++;
    auto s = std::make_unique<BackupS>();
    if (isWord("LOG")) s->log = true;
    else if (!isWord("DATABASE")) {
      if (cur().kind == Tok::Word) unsupported("BACKUP " + upperAscii(cur().text));
      fail();
    }
    pos_++;
    if (cur().kind == Tok::Variable) {
      s->database = variableExpr();
    } else {
      auto e = std::make_unique<Expr>();
      e->line = cur().line;
      e->literal = stringDatum(name(), true);
      s->database = std::move(e);
    }
    if (isWord("FILE") || isWord("FILEGROUP") || isWord("READ_WRITE_FILEGROUPS"))
      unsupported("BACKUP of files and filegroups");
    expectWord("TO");
    while (true) {
      if (!isWord("DISK")) {
        if (isWord("URL") || isWord("TAPE")) unsupported("BACKUP TO " + upperAscii(cur().text));
        if (isName()) unsupported("backup devices");
        fail();
      }
      pos_++;
      expectSymbol("=");
      if (cur().kind == Tok::String || cur().kind == Tok::Variable) s->disks.push_back(primary());
      else fail();
      if (!isSymbol(",")) break;
      pos_++;
    }
    if (isWord("MIRROR")) unsupported("MIRROR TO");
    if (isWord("WITH")) {
      pos_++;
      static const std::set<std::string> flags = {
          "INIT",    "NOINIT",      "DIFFERENTIAL", "COPY_ONLY",      "CHECKSUM",  "NO_CHECKSUM", "FORMAT",
          "NOFORMAT", "COMPRESSION", "NO_COMPRESSION", "SKIP",        "NOSKIP",    "STATS",       "REWIND",
          "NOREWIND", "UNLOAD",      "NOUNLOAD",     "CONTINUE_AFTER_ERROR", "STOP_ON_ERROR", "NO_TRUNCATE",
          "NORECOVERY", "NAME", "DESCRIPTION", "MEDIANAME", "MEDIADESCRIPTION", "BUFFERCOUNT", "MAXTRANSFERSIZE",
          "BLOCKSIZE", "RETAINDAYS", "EXPIREDATE"};
      while (true) {
        if (cur().kind != Tok::Word) fail();
        std::string o = upperAscii(cur().text);
        if (!flags.count(o)) {
          if (isReserved(o)) fail();
          unsupported("BACKUP WITH " + o);
        }
        pos_++;
        ExprPtr value;
        if (isSymbol("=")) {
          pos_++;
          value = primary();
        } else if (o == "NAME" || o == "DESCRIPTION" || o == "MEDIANAME" || o == "MEDIADESCRIPTION" ||
                   o == "BUFFERCOUNT" || o == "MAXTRANSFERSIZE" || o == "BLOCKSIZE" || o == "RETAINDAYS" ||
                   o == "EXPIREDATE") {
          fail();
        }
        if (o == "NORECOVERY") unsupported("NORECOVERY");
        s->options[o] = std::move(value);
        if (!isSymbol(",")) break;
        pos_++;
      }
    }
    return s;
  }

  // ---- SELECT
  std::shared_ptr<SelectStmt> select() {
    auto s = std::make_shared<SelectStmt>();
    s->line = cur().line;
    expectWord("SELECT");
    if (isWord("DISTINCT")) unsupported("DISTINCT");
    if (isWord("ALL")) pos_++;
    if (isWord("TOP")) {
      pos_++;
      if (isSymbol("(")) {
        pos_++;
        s->top = scalar();
        expectSymbol(")");
      } else {
        s->top = primary();
      }
      if (isWord("PERCENT") || isWord("WITH")) unsupported("TOP " + upperAscii(cur().text));
    }
    while (true) {
      SelectItem item;
      if (isSymbol("*")) {
        pos_++;
        item.star = true;
      } else if (isName() && isSymbol(".", 1) && isSymbol("*", 2)) {
        pos_ += 3;
        item.star = true;
      } else if (cur().kind == Tok::Variable && cur().text.rfind("@@", 0) != 0 &&
                 (isSymbol("=", 1) || isSymbol("+=", 1))) {
        if (isSymbol("+=", 1)) unsupported("+= in SELECT");
        item.assignVariable = variableUse();
        pos_++;
        item.expr = scalar();
      } else if ((isName() || cur().kind == Tok::String) && isSymbol("=", 1)) {
        item.alias = next().text;
        pos_++;
        item.expr = scalar();
      } else {
        item.expr = scalar();
        if (isWord("AS")) {
          pos_++;
          if (!isName() && cur().kind != Tok::String) fail();
          item.alias = next().text;
        } else if (isName() || cur().kind == Tok::String) {
          item.alias = next().text;
        }
      }
      if (!s->items.empty() && s->items.front().assignVariable.empty() != item.assignVariable.empty())
        throw parseError(message(messages::assignmentWithRetrieval), s->line);
      s->items.push_back(std::move(item));
      if (!isSymbol(",")) break;
      pos_++;
    }
    if (isWord("INTO")) unsupported("SELECT INTO");
    if (isWord("FROM")) {
      pos_++;
      s->from = tableRef();
      if (isSymbol(",") || isWord("JOIN") || isWord("INNER") || isWord("LEFT") || isWord("RIGHT") ||
          isWord("CROSS") || isWord("FULL") || isWord("OUTER"))
        unsupported("joins");
    }
    if (isWord("WHERE")) {
      pos_++;
      s->where = condition();
    }
    if (isWord("GROUP") || isWord("HAVING")) unsupported(upperAscii(cur().text));
    if (isWord("ORDER")) {
      pos_++;
      expectWord("BY");
      while (true) {
        OrderItem o;
        o.expr = scalar();
        if (isWord("ASC")) pos_++;
        else if (isWord("DESC")) {
          pos_++;
          o.descending = true;
        }
        s->order.push_back(std::move(o));
        if (!isSymbol(",")) break;
        pos_++;
      }
    }
    if (isWord("UNION") || isWord("EXCEPT") || isWord("INTERSECT") || isWord("OPTION"))
      unsupported(upperAscii(cur().text));
    return s;
  }

  TableRef tableRef() {
    TableRef r;
    r.line = cur().line;
    std::vector<std::string> parts{name()};
    while (isSymbol(".")) {
      pos_++;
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
    if (isWord("AS")) {
      pos_++;
      r.alias = name();
    } else if (isName()) {
      r.alias = next().text;
    }
    if (isWord("WITH") && isSymbol("(", 1)) {
      pos_ += 2;
      while (!isSymbol(")")) {
        if (atEnd()) fail();
        pos_++;
      }
      pos_++;
    }
    return r;
  }

  // ---- types
  TypeSpec type(int ordinal) {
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
        throw parseError(message(messages::unknownType, {ordinal, k.text}), k.line);
    }
    if (stringType && isSymbol("(")) {
      pos_++;
      if (isWord("MAX")) {
        if (t.fixed) fail();
        pos_++;
        t.length = 0;
      } else {
        if (cur().kind != Tok::Number) fail();
        long long n = std::stoll(next().text);
        int limit = t.type == SqlType::NVarChar ? 4000 : 8000;
        if (n <= 0) throw parseError(message(messages::invalidLength, {k.line, n}), k.line);
        if (n > limit)
          throw parseError(message(messages::typeTooLarge, {n, text::lower(k.text), limit}), k.line);
        t.length = static_cast<int>(n);
      }
      expectSymbol(")");
    }
    return t;
  }

  // ---- expressions
  Datum number(bool negative) {
    const Token& k = next();
    if (k.text.find('.') != std::string::npos) unsupported("decimal numbers");
    if (k.text.size() > 18) unsupported("numbers this large");
    int64_t v = std::stoll(k.text);
    if (negative) v = -v;
    bool fitsInt = v >= INT32_MIN && v <= INT32_MAX;
    return intDatum(v, fitsInt ? SqlType::Int : SqlType::BigInt);
  }

  ExprPtr make(ExprKind kind, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = line;
    return e;
  }

  // A @variable, or one of the server's @@ values.
  ExprPtr variableExpr() {
    int line = cur().line;
    std::string name = variableUse();
    std::optional<Global> global = globalByName(name);
    auto e = make(global ? ExprKind::Global : ExprKind::Variable, line);
    e->name = name;
    if (global) e->global = *global;
    return e;
  }

  ExprPtr condition() { return orCondition(); }

  ExprPtr orCondition() {
    auto left = andCondition();
    while (isWord("OR")) {
      auto e = make(ExprKind::Or, next().line);
      e->args.push_back(std::move(left));
      e->args.push_back(andCondition());
      left = std::move(e);
    }
    return left;
  }

  ExprPtr andCondition() {
    auto left = notCondition();
    while (isWord("AND")) {
      auto e = make(ExprKind::And, next().line);
      e->args.push_back(std::move(left));
      e->args.push_back(notCondition());
      left = std::move(e);
    }
    return left;
  }

  ExprPtr notCondition() {
    if (isWord("NOT")) {
      auto e = make(ExprKind::Not, next().line);
      e->args.push_back(notCondition());
      return e;
    }
    return predicate();
  }

  bool predicateFollows() const {
    if (cur().kind == Tok::Symbol) {
      static const std::set<std::string> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>",
                                                "+", "-", "*", "/", "%", "&", "|", "^"};
      return ops.count(cur().text) > 0;
    }
    return isWord("IN") || isWord("LIKE") || isWord("IS") || isWord("BETWEEN") ||
           (isWord("NOT") && (isWord("IN", 1) || isWord("LIKE", 1) || isWord("BETWEEN", 1)));
  }

  ExprPtr predicate() {
    int line = cur().line;
    if (isWord("EXISTS")) {
      pos_++;
      expectSymbol("(");
      auto e = make(ExprKind::Exists, line);
      e->select = select();
      expectSymbol(")");
      return e;
    }
    if (isSymbol("(") && !isWord("SELECT", 1)) {
      size_t saved = pos_;
      try {
        pos_++;
        auto inner = condition();
        expectSymbol(")");
        if (!predicateFollows()) return inner;
      } catch (const ParseError&) {
      }
      pos_ = saved;
    }
    auto left = scalar();
    if (cur().kind == Tok::Symbol) {
      static const std::set<std::string> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
      if (ops.count(cur().text)) {
        auto e = make(ExprKind::Compare, cur().line);
        e->name = next().text;
        if (e->name == "!=") e->name = "<>";
        if (e->name == "!<") e->name = ">=";
        if (e->name == "!>") e->name = "<=";
        e->args.push_back(std::move(left));
        e->args.push_back(scalar());
        return e;
      }
    }
    bool negated = false;
    if (isWord("NOT") && (isWord("IN", 1) || isWord("LIKE", 1) || isWord("BETWEEN", 1))) {
      pos_++;
      negated = true;
    }
    if (isWord("IN")) {
      auto e = make(ExprKind::In, next().line);
      e->negated = negated;
      e->operand = std::move(left);
      expectSymbol("(");
      if (isWord("SELECT")) {
        e->select = select();
      } else {
        e->args.push_back(scalar());
        while (isSymbol(",")) {
          pos_++;
          e->args.push_back(scalar());
        }
      }
      expectSymbol(")");
      return e;
    }
    if (isWord("LIKE")) {
      auto e = make(ExprKind::Like, next().line);
      e->negated = negated;
      e->operand = std::move(left);
      e->args.push_back(scalar());
      if (isWord("ESCAPE")) {
        pos_++;
        e->elseExpr = scalar();
      }
      return e;
    }
    if (isWord("BETWEEN")) {
      auto e = make(ExprKind::Between, next().line);
      e->negated = negated;
      e->operand = std::move(left);
      e->args.push_back(scalar());
      expectWord("AND");
      e->args.push_back(scalar());
      return e;
    }
    if (!negated && isWord("IS")) {
      auto e = make(ExprKind::IsNull, next().line);
      if (isWord("NOT")) {
        pos_++;
        e->negated = true;
      }
      expectWord("NULL");
      e->operand = std::move(left);
      return e;
    }
    fail();
  }

  ExprPtr scalar() {
    auto left = term();
    while (cur().kind == Tok::Symbol &&
           (cur().text == "+" || cur().text == "-" || cur().text == "&" || cur().text == "|" || cur().text == "^")) {
      auto e = make(ExprKind::Arith, cur().line);
      e->name = next().text;
      e->args.push_back(std::move(left));
      e->args.push_back(term());
      left = std::move(e);
    }
    return left;
  }

  ExprPtr term() {
    auto left = unary();
    while (cur().kind == Tok::Symbol && (cur().text == "*" || cur().text == "/" || cur().text == "%")) {
      auto e = make(ExprKind::Arith, cur().line);
      e->name = next().text;
      e->args.push_back(std::move(left));
      e->args.push_back(unary());
      left = std::move(e);
    }
    return left;
  }

  ExprPtr unary() {
    if (isSymbol("-") && peek(1).kind == Tok::Number) {
      auto e = make(ExprKind::Literal, next().line);
      e->literal = number(true);
      return e;
    }
    if (isSymbol("-") || isSymbol("~")) {
      auto e = make(isSymbol("-") ? ExprKind::Negate : ExprKind::BitNot, next().line);
      e->args.push_back(unary());
      return e;
    }
    if (isSymbol("+")) {
      pos_++;
      return unary();
    }
    return primary();
  }

  ExprPtr primary() {
    const Token& k = cur();
    int line = k.line;
    switch (k.kind) {
      case Tok::Number: {
        auto e = make(ExprKind::Literal, line);
        e->literal = number(false);
        return e;
      }
      case Tok::String: {
        auto e = make(ExprKind::Literal, line);
        e->literal = literal(k);
        pos_++;
        return e;
      }
      case Tok::Variable: return variableExpr();
      case Tok::Symbol: {
        if (k.text != "(") fail();
        pos_++;
        if (isWord("SELECT")) {
          auto e = make(ExprKind::Subquery, line);
          e->select = select();
          expectSymbol(")");
          return e;
        }
        auto e = scalar();
        expectSymbol(")");
        return e;
      }
      case Tok::Word:
      case Tok::QuotedIdent:
        break;
      case Tok::End:
        fail();
    }
    std::string w = k.kind == Tok::Word ? upperAscii(k.text) : std::string();
    if (w == "NULL") {
      pos_++;
      auto e = make(ExprKind::Literal, line);
      e->literal = nullOf(intType());
      return e;
    }
    if (w == "CASE") return caseExpr();
    if (w == "CAST") {
      pos_++;
      expectSymbol("(");
      auto e = make(ExprKind::Cast, line);
      e->args.push_back(scalar());
      expectWord("AS");
      e->castType = castTarget();
      expectSymbol(")");
      return e;
    }
    if (w == "CONVERT") {
      pos_++;
      expectSymbol("(");
      auto e = make(ExprKind::Cast, line);
      e->castType = castTarget();
      expectSymbol(",");
      e->args.push_back(scalar());
      if (isSymbol(",")) {
        pos_++;
        e->args.push_back(scalar());
      }
      expectSymbol(")");
      return e;
    }
    if (k.kind == Tok::Word && isSymbol("(", 1)) {
      std::optional<Function> function = functionByName(w);
      if (!function) {
        if (isReserved(w)) fail();
        throw parseError(message(messages::unknownFunction, {k.text}), line);
      }
      pos_ += 2;
      auto e = make(ExprKind::Function, line);
      e->name = w;
      e->function = *function;
      if (*function == Function::Count && isSymbol("*")) {
        pos_++;
        e->kind = ExprKind::CountStar;
        expectSymbol(")");
        return e;
      }
      if (!isSymbol(")")) {
        e->args.push_back(scalar());
        while (isSymbol(",")) {
          pos_++;
          e->args.push_back(scalar());
        }
      }
      expectSymbol(")");
      return e;
    }
    if (k.kind == Tok::Word && isReserved(w)) {
      if (w == "CURRENT_TIMESTAMP") {
        pos_++;
        auto e = make(ExprKind::Function, line);
        e->name = "GETDATE";
        e->function = Function::GetDate;
        return e;
      }
      fail();
    }
    std::vector<std::string> parts{next().text};
    while (isSymbol(".")) {
      pos_++;
      parts.push_back(name());
    }
    auto e = make(ExprKind::Column, line);
    e->name = parts.back();
    parts.pop_back();
    e->qualifier = parts;
    return e;
  }

  // CAST and CONVERT: a string type without a length means 30 characters.
  TypeSpec castTarget() {
    bool hasLength = isSymbol("(", 1);
    TypeSpec t = type(1);
    if (t.isString() && !hasLength && t.length == 1) t.length = 30;
    return t;
  }

  ExprPtr caseExpr() {
    auto e = make(ExprKind::Case, next().line);
    if (!isWord("WHEN")) e->operand = scalar();
    while (isWord("WHEN")) {
      pos_++;
      e->args.push_back(e->operand ? scalar() : condition());
      expectWord("THEN");
      e->args.push_back(scalar());
    }
    if (e->args.empty()) fail();
    if (isWord("ELSE")) {
      pos_++;
      e->elseExpr = scalar();
    }
    expectWord("END");
    return e;
  }

  std::vector<Token> t_;
  size_t pos_ = 0;
  int codePage_;
  int loopDepth_ = 0;
  std::set<std::string> declared_;
};

}  // namespace

bool isReserved(const std::string& word) { return kReserved.count(upperAscii(word)) > 0; }

Batch parseBatch(const std::string& text, int codePage, const std::vector<std::string>& predeclared) {
  try {
    return Parser(tokenize(text), predeclared, codePage).batch();
  } catch (const LexError& e) {
    throw ParseError{e.message};
  }
}

std::vector<ParamDecl> parseParameterList(const std::string& text) {
  try {
    return Parser(tokenize(text), {}, 65001).parameters();
  } catch (const LexError& e) {
    throw ParseError{e.message};
  }
}

}  // namespace standin
