#pragma once
// The T-SQL parser: the whole batch is parsed before anything of it runs.

#include <string>
#include <vector>

#include "engine/syntax/ast.h"

namespace standin {

// Throws ParseError with SQL Server's number and text (102, 156, 105, 137, 195, …).
// predeclared: variables the batch may use without declaring them (the parameters of sp_executesql).
// codePage: the one of the server's varchar data, which '…' literals are narrowed to.
Batch parseBatch(const std::string& text, int codePage, const std::vector<std::string>& predeclared = {});

struct ParamDecl {
  std::string name;
  TypeSpec type;
  bool output = false;
};

// The parameter definition of sp_executesql: "@a int, @b nvarchar(10) OUTPUT". Throws ParseError.
std::vector<ParamDecl> parseParameterList(const std::string& text);

}  // namespace standin
