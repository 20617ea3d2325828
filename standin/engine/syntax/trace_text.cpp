#include "engine/syntax/trace_text.h"

#include "engine/syntax/lexer.h"
#include "engine/syntax/token_cursor.h"

#include <optional>

namespace standin {
namespace {

// A fixed run, so that the comment tells nothing of the length of the text it stands for.
const std::string Dashes(40, '-');

bool isWord(const Token& token, const char* word) { return token.kind == Tok::Word && upperAscii(token.text) == word; }

// "CREATE LOGIN" or "ALTER LOGIN" when the tokens hold such a statement with a password option (PASSWORD = or
// OLD_PASSWORD =, after the statement's own words), in the batch or in a literal it runs as dynamic SQL
// (EXEC ('…'), sp_executesql N'…'). A password word after a CREATE or ALTER LOGIN of another statement also counts:
// a text hidden for nothing costs less than a password shown. Throws LexError.
std::optional<std::string> passwordStatement(const std::string& batch) {
  const std::vector<Token> tokens = tokenize(batch);
  std::optional<std::string> login;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const Token& token = tokens[i];
    const Token& next = tokens[i + 1];
    if ((isWord(token, "CREATE") || isWord(token, "ALTER")) && isWord(next, "LOGIN")) {
      login = upperAscii(token.text) + " LOGIN";
    } else if (login && (isWord(token, "PASSWORD") || isWord(token, "OLD_PASSWORD")) && next.kind == Tok::Symbol &&
               next.text == "=") {
      return login;
    } else if (token.kind == Tok::String) {
      try {
        if (auto inner = passwordStatement(token.text)) return inner;
      } catch (const LexError&) {
        // A literal that is not T-SQL is data, not a statement.
      }
    }
  }
  return std::nullopt;
}

bool mentionsPassword(const std::string& batch) { return upperAscii(batch).find("PASSWORD") != std::string::npos; }

}  // namespace

std::string traceText(const std::string& batch) {
  try {
    if (const auto statement = passwordStatement(batch)) return "--*" + *statement + Dashes;
    return batch;
  } catch (const LexError&) {
    return mentionsPassword(batch) ? "--*" + Dashes : batch;
  }
}

}  // namespace standin
