#pragma once
// Walks the tokens of a batch for the parsers: the current token and those ahead, taking them, and SQL Server's
// wording of the syntax error for the token where parsing stopped.

#include <string>
#include <vector>

#include "engine/syntax/ast.h"
#include "engine/syntax/lexer.h"

namespace standin {

// The upper-case keywords that SQL Server reserves.
bool isReserved(const std::string& word);
std::string upperAscii(std::string text);
// The error for a fault found on that line.
ParseError parseError(Message message, int line);

class TokenCursor {
 protected:
  // One level of nesting held while a construct that holds others is parsed: a parenthesis, an operand of an
  // operator, a subquery, a statement inside another. A batch nested deeper than the parser and the evaluator may
  // recurse is refused (191) before either can run out of stack.
  class Nesting {
   public:
    explicit Nesting(TokenCursor& cursor, int levels = 1) : cursor_(cursor) {
      for (int i = 0; i < levels; i++) deepen();
    }
    ~Nesting() { cursor_.depth_ -= levels_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    // One level more, until the guard ends: each operator of a chain such as a + b + c nests the tree further.
    void deepen();

   private:
    TokenCursor& cursor_;
    int levels_ = 0;
  };

  // codePage: the one of the server's varchar data, which '…' literals are narrowed to.
  TokenCursor(std::vector<Token> tokens, int codePage);

  const Token& cur() const;
  const Token& peek(size_t ahead = 1) const;
  bool atEnd() const;
  const Token& next();
  void skip(size_t count = 1);
  size_t position() const { return pos_; }
  void rewind(size_t position) { pos_ = position; }

  bool isWord(const char* word, size_t ahead = 0) const;
  bool isSymbol(const char* symbol, size_t ahead = 0) const;
  // A name: a plain word that is not reserved, or a delimited identifier.
  bool isName(size_t ahead = 0) const;
  // Takes the current token when it is that word or symbol.
  bool accept(const char* word);
  bool acceptSymbol(const char* symbol);
  void expectWord(const char* word);
  void expectSymbol(const char* symbol);
  // One item or more, separated by commas.
  template <class Item>
  void commaList(Item item) {
    do item();
    while (acceptSymbol(","));
  }
  std::string name();
  // A whole number, negated when asked, that must fit in 64 bits: a longer one is refused (1007).
  int64_t integer(bool negative = false);
  // A '…' literal is varchar: what the code page cannot hold is already '?' when the batch is compiled.
  Datum literal(const Token& token) const;

  // 102 or 156 for the current token, or for the one at a position behind it.
  [[noreturn]] void fail() const;
  [[noreturn]] void failAt(size_t at) const;
  [[noreturn]] void unsupported(const std::string& what) const;
  // Where a keyword was expected: a word names a form this server lacks (after the words of prefix), anything else
  // is a syntax error.
  [[noreturn]] void unsupportedWordOrFail(const std::string& prefix) const;

 private:
  std::vector<Token> t_;
  size_t pos_ = 0;
  int depth_ = 0;
  int codePage_;
};

}  // namespace standin
