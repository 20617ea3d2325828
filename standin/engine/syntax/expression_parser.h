#pragma once
// Expressions, conditions, data types and SELECT, parsed from the tokens of a batch. Every variable used must have
// been declared before, in the batch or as a parameter of it.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/syntax/token_cursor.h"

namespace standin {

class ExpressionParser : public TokenCursor {
 protected:
  // predeclared: variables the batch may use without declaring them (the parameters of sp_executesql).
  ExpressionParser(std::vector<Token> tokens, int codePage, const std::vector<std::string>& predeclared);

  ExprPtr condition();
  ExprPtr scalar();
  ExprPtr primary();
  std::shared_ptr<Query> select();
  // ordinal: the place of the variable or parameter in its declaration, for the message of an unknown type.
  TypeSpec type(int ordinal);
  Datum number(bool negative);

  // A @variable, or one of the server's @@ values.
  ExprPtr variableExpr();
  std::string variableUse();
  void declare(const Token& variable);

 private:
  ExprPtr make(ExprKind kind, int line);
  void checkDeclared(const Token& variable) const;
  ExprPtr orCondition();
  ExprPtr andCondition();
  ExprPtr notCondition();
  bool predicateFollows() const;
  ExprPtr predicate();
  ExprPtr exists();
  // nullptr where the "(" here is not one of a condition.
  ExprPtr parenthesisedCondition();
  ExprPtr comparison(ExprPtr left);
  // IN, LIKE, BETWEEN and IS NULL, after their operand; negated: after NOT.
  ExprPtr in(ExprPtr operand, bool negated);
  ExprPtr like(ExprPtr operand, bool negated);
  ExprPtr between(ExprPtr operand, bool negated);
  ExprPtr isNull(ExprPtr operand);
  ExprPtr term();
  ExprPtr unary();
  ExprPtr leftAssociative(ExprKind kind, ExprPtr (ExpressionParser::*operand)(),
                          const std::function<bool()>& atOperator);
  ExprPtr literalExpr(Datum value, int line);
  // ( scalar ) or ( SELECT … ).
  ExprPtr parenthesised();
  // NULL, CASE, CAST, CONVERT, a function's call, or a column.
  ExprPtr wordOperand();
  ExprPtr cast();
  ExprPtr convertCall();
  ExprPtr functionCall();
  // CURRENT_TIMESTAMP and SYSTEM_USER, the reserved words that stand for GETDATE() and SUSER_SNAME().
  ExprPtr niladicFunction();
  ExprPtr column();
  // CAST and CONVERT: a string type without a length means 30 characters.
  TypeSpec castTarget();
  ExprPtr caseExpr();
  TableRef tableRef();

  std::set<std::string> declared_;  // lower case
  // The places of the '(' that were tried as a parenthesised condition and are not one: each is tried once, or
  // nested parentheses and CASE would be read again and again, twice as often for every level.
  std::set<size_t> notConditions_;
};

}  // namespace standin
