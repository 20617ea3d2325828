#include "engine/syntax/token_cursor.h"

#include <algorithm>
#include <set>

#include "engine/core/messages.h"
#include "engine/core/text.h"
#include "engine/core/value.h"

namespace standin {

namespace {

// Deep enough for any batch a person or a tool writes; shallow enough for a session thread's stack, also in a
// build with the address sanitizer, whose frames are larger.
constexpr int MaxNesting = 256;

const std::set<std::string> ReservedWords = {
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

}  // namespace

bool isReserved(const std::string& word) { return ReservedWords.count(upperAscii(word)) > 0; }

std::string upperAscii(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

ParseError parseError(Message message, int line) {
  message.line = line;
  return {message};
}

void TokenCursor::Nesting::deepen() {
  if (cursor_.depth_ == MaxNesting)
    throw parseError(message(messages::NestedTooDeeply), cursor_.cur().line);
  cursor_.depth_++;
  levels_++;
}

TokenCursor::TokenCursor(std::vector<Token> tokens, int codePage) : t_(std::move(tokens)), codePage_(codePage) {}

Datum TokenCursor::literal(const Token& token) const {
  return stringDatum(token.unicode ? token.text : text::toCodePage(token.text, codePage_), token.unicode);
}

const Token& TokenCursor::cur() const { return t_[pos_]; }

const Token& TokenCursor::peek(size_t ahead) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }

bool TokenCursor::atEnd() const { return cur().kind == Tok::End; }

const Token& TokenCursor::next() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }

void TokenCursor::skip(size_t count) { pos_ = std::min(pos_ + count, t_.size() - 1); }

bool TokenCursor::isWord(const char* word, size_t ahead) const {
  const Token& k = peek(ahead);
  return k.kind == Tok::Word && upperAscii(k.text) == word;
}

bool TokenCursor::isSymbol(const char* symbol, size_t ahead) const {
  const Token& k = peek(ahead);
  return k.kind == Tok::Symbol && k.text == symbol;
}

void TokenCursor::fail() const { failAt(pos_); }

void TokenCursor::failAt(size_t at) const {
  size_t p = at;
  if (t_[p].kind == Tok::End && p > 0) p--;
  const Token& k = t_[p];
  if (k.kind == Tok::Word && isReserved(k.text))
    throw parseError(message(messages::SyntaxErrorAtKeyword, {k.text}), k.line);
  std::string shown = (k.kind == Tok::String || k.kind == Tok::QuotedIdent) ? k.text : k.raw;
  throw parseError(message(messages::SyntaxError, {shown}), k.line);
}

void TokenCursor::unsupported(const std::string& what) const {
  throw parseError(message(messages::NotSupported, {what}), cur().line);
}

void TokenCursor::unsupportedWordOrFail(const std::string& prefix) const {
  if (cur().kind == Tok::Word) unsupported(prefix + upperAscii(cur().text));
  fail();
}

bool TokenCursor::accept(const char* word) {
  if (!isWord(word)) return false;
  pos_++;
  return true;
}

bool TokenCursor::acceptSymbol(const char* symbol) {
  if (!isSymbol(symbol)) return false;
  pos_++;
  return true;
}

void TokenCursor::expectWord(const char* word) {
  if (!accept(word)) fail();
}

void TokenCursor::expectSymbol(const char* symbol) {
  if (!acceptSymbol(symbol)) fail();
}

bool TokenCursor::isName(size_t ahead) const {
  const Token& k = peek(ahead);
  return k.kind == Tok::QuotedIdent || (k.kind == Tok::Word && !isReserved(k.text));
}

std::string TokenCursor::name() {
  if (!isName()) fail();
  return next().text;
}

int64_t TokenCursor::integer(bool negative) {
  if (cur().kind != Tok::Number) fail();
  if (cur().text.find('.') != std::string::npos) unsupported("decimal numbers");
  const Token& k = next();
  std::optional<int64_t> value = decimalInteger(k.text, negative);
  if (!value) throw parseError(message(messages::NumberOutOfRange, {k.text}), k.line);
  return *value;
}

}  // namespace standin
