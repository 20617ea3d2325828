#pragma once
// Expressions and queries under SQL Server's rules (NULL propagation, type precedence, the collation), evaluated
// against a small context: the variables, the current database and login, the code page and the instance whose
// catalog the views and functions read. Errors are thrown as SqlError.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/instance.h"
#include "engine/catalog/views.h"
#include "engine/evaluation/rights.h"
#include "engine/syntax/ast.h"

namespace standin {

struct Variable {
  std::string name;
  TypeSpec type;
  Datum value;
};

using Variables = std::map<std::string, Variable>;  // by lower-case name

// Assignment converts to the variable's type: strings are cut to its length, varchar narrows to the code page.
void assign(Variable& variable, const Datum& value, int codePage);

// The values of the session that @@ functions read.
struct SessionValues {
  int spid = 0;
  int64_t fetchStatus = -1;
  int64_t rowCount = 0;
  int64_t error = 0;
};

struct EvalContext {
  Instance& instance;
  const std::string& login;
  const std::string& database;  // the current one
  int codePage;
  const Variables& variables;
  const SessionValues& values;
  int nestLevel = 0;                // @@NESTLEVEL: how deep in dynamic batches
  std::function<bool()> cancelled;  // asked between rows; true stops the query with Cancelled
  const SessionState* session = nullptr;  // whose use of a single-user database does not count against itself
};

// One row being evaluated: the columns of its source, with the enclosing query's row for correlated references.
struct RowContext {
  const RowSet* set = nullptr;
  const std::vector<Datum>* row = nullptr;
  std::string object, alias;
  const RowContext* outer = nullptr;
  const std::vector<const std::vector<Datum>*>* group = nullptr;  // the rows an aggregate runs over
};

class Evaluator {
 public:
  explicit Evaluator(const EvalContext& context) : context_(context) {}

  Datum value(const Expr& expr, const RowContext* row = nullptr);
  // A condition: true, false or unknown (NULL).
  std::optional<bool> test(const Expr& expr, const RowContext* row = nullptr);
  // A SELECT that retrieves data; one that assigns variables is refused (141).
  RowSet query(const Query& select, const RowContext* outer = nullptr);
  // The rows of SELECT @v = …, each holding the values to assign in the order of the items.
  std::vector<std::vector<Datum>> assignments(const Query& select);

  // The rights what a statement reads needs, checked before it runs.
  void checkReads(const Expr& expr) const { rights().checkReads(expr, context_.database); }
  void checkReads(const Query& select) const { rights().checkReads(select, context_.database); }

  const EvalContext& context() const { return context_; }
  Rights rights() const { return Rights(context_.instance, context_.login, context_.session); }

 private:
  Datum column(const Expr& expr, const RowContext* row);
  Datum global(Global which);
  Datum arithmetic(const Expr& expr, const RowContext* row);
  Datum caseValue(const Expr& expr, const RowContext* row);
  Datum subqueryValue(const Expr& expr, const RowContext* row);
  Datum aggregate(const Expr& expr, const RowContext* row);
  std::optional<bool> in(const Expr& expr, const RowContext* row);
  std::optional<bool> like(const Expr& expr, const RowContext* row);

  EvalContext context_;
};

}  // namespace standin
