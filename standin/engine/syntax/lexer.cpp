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

}  // namespace

std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  int line = 1;
  size_t i = 0;
  auto push = [&](Tok kind, std::string text, size_t from, int tokLine, bool unicode = false) {
    out.push_back({kind, std::move(text), s.substr(from, i - from), unicode, tokLine});
  };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      line++;
      i++;
      continue;
    }
    if (std::isspace(c)) {
      i++;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') i++;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      int depth = 0;
      int startLine = line;
      while (i < s.size()) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
          depth++;
          i += 2;
        } else if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/') {
          depth--;
          i += 2;
          if (depth == 0) break;
        } else {
          if (s[i] == '\n') line++;
          i++;
        }
      }
      if (depth != 0) throw lexError(message(messages::UnclosedComment), startLine);
      continue;
    }
    size_t from = i;
    int tokLine = line;
    bool unicode = false;
    if ((c == 'N' || c == 'n') && i + 1 < s.size() && s[i + 1] == '\'') {
      unicode = true;
      i++;
      c = '\'';
    }
    if (c == '\'' || c == '"' || c == '[') {
      char close = c == '[' ? ']' : static_cast<char>(c);
      std::string text;
      i++;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == close) {
          if (i + 1 < s.size() && s[i + 1] == close) {
            text.push_back(close);
            i += 2;
            continue;
          }
          i++;
          closed = true;
          break;
        }
        if (s[i] == '\n') line++;
        text.push_back(s[i++]);
      }
      if (!closed) throw lexError(message(messages::UnclosedQuotation, {text}), tokLine);
      push(c == '\'' ? Tok::String : Tok::QuotedIdent, text, from, tokLine, unicode);
      continue;
    }
    if (c == '@') {
      i++;
      if (i < s.size() && s[i] == '@') i++;
      while (i < s.size() && identPart(static_cast<unsigned char>(s[i]))) i++;
      push(Tok::Variable, s.substr(from, i - from), from, tokLine);
      continue;
    }
    if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) i++;
      push(Tok::Number, s.substr(from, i - from), from, tokLine);
      continue;
    }
    if (identStart(c)) {
      while (i < s.size() && identPart(static_cast<unsigned char>(s[i]))) i++;
      push(Tok::Word, s.substr(from, i - from), from, tokLine);
      continue;
    }
    static const char* twoChar[] = {"<>", "!=", "<=", ">=", "!<", "!>", "+=", "-=", "*=", "/="};
    bool matched = false;
    for (const char* op : twoChar) {
      if (s.compare(i, 2, op) == 0) {
        i += 2;
        push(Tok::Symbol, op, from, tokLine);
        matched = true;
        break;
      }
    }
    if (matched) continue;
    i++;
    push(Tok::Symbol, std::string(1, static_cast<char>(c)), from, tokLine);
  }
  out.push_back({Tok::End, "", "", false, line});
  return out;
}

}  // namespace standin
