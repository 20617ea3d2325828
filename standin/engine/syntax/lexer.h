#pragma once
// Splits a T-SQL batch into tokens: words, [delimited] and "quoted" identifiers, '…' and N'…' literals,
// numbers, @variables and @@functions, operators. Comments (-- and nested /* */) and blanks are dropped.

#include <string>
#include <vector>

#include "engine/core/types.h"

namespace standin {

enum class Tok { Word, QuotedIdent, String, Number, Variable, Symbol, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // the content: an identifier without its delimiters, a literal without quotes
  std::string raw;   // as written, for error messages
  bool unicode = false;  // N'…'
  int line = 1;
};

// A lexical fault (an unclosed quote or comment), worded as SQL Server words it, with its line.
struct LexError {
  Message message;
};

// Throws LexError.
std::vector<Token> tokenize(const std::string& batch);

}  // namespace standin
