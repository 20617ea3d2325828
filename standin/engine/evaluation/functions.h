#pragma once
// The built-in scalar functions, over their evaluated arguments.

#include <vector>

#include "engine/evaluation/evaluator.h"

namespace standin {

// call: the function's expression, for its name and the form of its arguments. Throws SqlError.
Datum callFunction(const Expr& call, const std::vector<Datum>& args, const EvalContext& context);

}  // namespace standin
