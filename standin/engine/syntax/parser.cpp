#include "engine/syntax/parser.h"

#include "engine/syntax/lexer.h"
#include "engine/syntax/statement_parser.h"

namespace standin {

Batch parseBatch(const std::string& text, int codePage, const std::vector<std::string>& predeclared) {
  try {
    return StatementParser(tokenize(text), codePage, predeclared).batch();
  } catch (const LexError& e) {
    throw ParseError{e.message};
  }
}

std::vector<ParamDecl> parseParameterList(const std::string& text) {
  try {
    return StatementParser(tokenize(text), 65001, {}).parameters();
  } catch (const LexError& e) {
    throw ParseError{e.message};
  }
}

}  // namespace standin
