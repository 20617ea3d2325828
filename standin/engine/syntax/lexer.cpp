#include "engine/syntax/lexer.h"

#include <cctype>

#include "engine/core/messages.h"

namespace standin {

namespace {

LexError lexError(Message m, int line) {
  m.line = line;
  return {m};
}

bool identStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
bool identPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }

class Lexer {
 public:
  explicit Lexer(const std::string& batch) : s_(batch) {}
  std::vector<Token> tokens();

 private:
  bool at(char c, size_t ahead = 0) const { return i_ + ahead < s_.size() && s_[i_ + ahead] == c; }
  // Blanks and comments, which separate tokens and are dropped; false when none begins here.
  bool skipSpaceOrComment();
  void skipBlockComment();
  // '…', N'…', "…" and […]: the closing character written twice stands for itself.
  void quoted();
  void variable();  // @name, @@name
  void number();
  void word();
  void symbol();
  void push(Tok kind, std::string text, size_t from, int line, bool unicode = false);

  const std::string& s_;
  size_t i_ = 0;
  int line_ = 1;
  std::vector<Token> out_;
};

std::vector<Token> Lexer::tokens() {
  while (i_ < s_.size()) {
    if (skipSpaceOrComment()) continue;
    const unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (c == '\'' || c == '"' || c == '[' || ((c == 'N' || c == 'n') && at('\'', 1))) quoted();
    else if (c == '@') variable();
    else if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) number();
    else if (identStart(c)) word();
    else symbol();
  }
  out_.push_back({Tok::End, "", "", false, line_});
  return std::move(out_);
}

bool Lexer::skipSpaceOrComment() {
  const unsigned char c = static_cast<unsigned char>(s_[i_]);
  if (c == '\n') {
    line_++;
    i_++;
  } else if (std::isspace(c)) {
    i_++;
  } else if (c == '-' && at('-', 1)) {
    while (i_ < s_.size() && s_[i_] != '\n') i_++;
  } else if (c == '/' && at('*', 1)) {
    skipBlockComment();
  } else {
    return false;
  }
  return true;
}

// Block comments nest, as SQL Server's do: /* a /* b */ c */ is one comment.
void Lexer::skipBlockComment() {
  int depth = 0;
  const int startLine = line_;
  while (i_ < s_.size()) {
    if (at('/') && at('*', 1)) {
      depth++;
      i_ += 2;
    } else if (at('*') && at('/', 1)) {
      depth--;
      i_ += 2;
      if (depth == 0) return;
    } else {
      if (s_[i_] == '\n') line_++;
      i_++;
    }
  }
  throw lexError(message(messages::UnclosedComment), startLine);
}

void Lexer::quoted() {
  const size_t from = i_;
  const int tokLine = line_;
  const bool unicode = s_[i_] == 'N' || s_[i_] == 'n';
  if (unicode) i_++;
  const char open = s_[i_++];
  const char close = open == '[' ? ']' : open;
  std::string text;
  while (true) {
    if (i_ >= s_.size()) throw lexError(message(messages::UnclosedQuotation, {text}), tokLine);
    if (s_[i_] == close) {
      if (!at(close, 1)) break;
      text.push_back(close);
      i_ += 2;
      continue;
    }
    if (s_[i_] == '\n') line_++;
    text.push_back(s_[i_++]);
  }
  i_++;
  push(open == '\'' ? Tok::String : Tok::QuotedIdent, text, from, tokLine, unicode);
}

void Lexer::variable() {
  const size_t from = i_++;
  if (at('@')) i_++;
  while (i_ < s_.size() && identPart(static_cast<unsigned char>(s_[i_]))) i_++;
  push(Tok::Variable, s_.substr(from, i_ - from), from, line_);
}

void Lexer::number() {
  const size_t from = i_;
  while (i_ < s_.size() && (isDigit(s_[i_]) || s_[i_] == '.')) i_++;
  push(Tok::Number, s_.substr(from, i_ - from), from, line_);
}

void Lexer::word() {
  const size_t from = i_;
  while (i_ < s_.size() && identPart(static_cast<unsigned char>(s_[i_]))) i_++;
  push(Tok::Word, s_.substr(from, i_ - from), from, line_);
}

void Lexer::symbol() {
  static const char* twoChar[] = {"<>", "!=", "<=", ">=", "!<", "!>", "+=", "-=", "*=", "/="};
  const size_t from = i_;
  for (const char* op : twoChar) {
    if (s_.compare(i_, 2, op) == 0) {
      i_ += 2;
      push(Tok::Symbol, op, from, line_);
      return;
    }
  }
  i_++;
  push(Tok::Symbol, std::string(1, s_[from]), from, line_);
}

void Lexer::push(Tok kind, std::string text, size_t from, int line, bool unicode) {
  out_.push_back({kind, std::move(text), s_.substr(from, i_ - from), unicode, line});
}

}  // namespace

// Each token is known by its first one or two characters. The line counts every line break, those inside
// literals and comments too, because SQL Server's messages name the line on which the faulty token begins.
std::vector<Token> tokenize(const std::string& batch) { return Lexer(batch).tokens(); }

}  // namespace standin
