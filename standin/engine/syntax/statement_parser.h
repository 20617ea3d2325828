#pragma once
// A whole batch, statement by statement, and the parameter list of sp_executesql.

#include <vector>

#include "engine/syntax/ddl_parser.h"
#include "engine/syntax/parser.h"

namespace standin {

class StatementParser : public DdlParser {
 public:
  StatementParser(std::vector<Token> tokens, int codePage, const std::vector<std::string>& predeclared)
      : DdlParser(std::move(tokens), codePage, predeclared) {}

  Batch batch();
  std::vector<ParamDecl> parameters();

 private:
  StmtPtr statement(bool first);
  StmtPtr statementBody(bool first);
  // The statement inside IF, ELSE or WHILE.
  StmtPtr nested();
  // One for each statement, from its first word on.
  StmtPtr selectStmt();
  StmtPtr declareStmt();
  StmtPtr declareCursor();
  StmtPtr setStmt();
  void checkSetOptions(const SetOptionS& set) const;
  StmtPtr ifStmt();
  StmtPtr whileStmt();
  StmtPtr block();  // BEGIN … END
  StmtPtr loopJump();  // BREAK, CONTINUE
  StmtPtr returnStmt();
  StmtPtr print();
  StmtPtr raiserror();
  StmtPtr use();
  StmtPtr exec();
  StmtPtr execString();
  StmtPtr execProc(bool afterExec);
  // A procedure argument is a constant or a variable, never an expression.
  ExprPtr argumentValue();
  StmtPtr cursorStmt();  // OPEN, CLOSE, DEALLOCATE
  StmtPtr fetch();
  StmtPtr waitfor();

  int loopDepth_ = 0;
};

}  // namespace standin
