#include "engine/execution/dynamic_sql.h"

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"
#include "engine/syntax/parser.h"

namespace standin {

namespace {

// As in SQL Server; each level holds the frames of a whole batch runner on the session's stack.
constexpr int MaxNestLevel = 32;

// Parses and runs text as a batch of its own, one level deeper; the session's database and NOCOUNT come back
// afterwards. A failure of that batch is a failure of the statement that ran it, its messages sent already.
void runDynamic(const std::string& text, Scope& scope, const std::vector<std::string>& parameters,
                const StatementContext& c, ScopeRunner& runner) {
  if (c.frame.depth == MaxNestLevel) raise(message(messages::NestingLevelExceeded, {MaxNestLevel}), Reach::Batch);
  Frame inner{c.frame.reply, scope, c.frame.depth + 1, 1};
  Batch batch;
  try {
    batch = parseBatch(text, c.codePage(), parameters);
  } catch (const ParseError& e) {
    inner.reply.message(e.message);
    throw SqlError{{}, e.message.number, Reach::Statement};
  }
  const std::string savedDatabase = c.session.database;
  const bool savedNocount = c.session.nocount;
  auto restore = [&] {
    c.session.nocount = savedNocount;
    if (c.session.database != savedDatabase) c.changeDatabase(savedDatabase);
  };
  std::optional<int> failed;
  try {
    failed = runner.runScope(batch, inner);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  if (failed) throw SqlError{{}, *failed, Reach::Statement};
}

void executesql(const ExecProcS& s, const StatementContext& c, ScopeRunner& runner) {
  const ProcArg* statement = nullptr;
  const ProcArg* params = nullptr;
  std::vector<const ProcArg*> values;
  size_t positional = 0;
  for (const auto& a : s.args) {
    if (a.parameter.empty()) {
      if (positional == 0) statement = &a;
      else if (positional == 1) params = &a;
      else values.push_back(&a);
      positional++;
    } else if (text::equal(a.parameter, "@stmt") || text::equal(a.parameter, "@statement")) {
      statement = &a;
    } else if (text::equal(a.parameter, "@params")) {
      params = &a;
    } else {
      values.push_back(&a);
    }
  }
  if (!statement)
    raise(message(messages::ParameterMissing, {"sp_executesql", "@statement"}));
  Datum stmtValue = c.eval(*statement->value);
  // sp_executesql takes Unicode text only; a varchar statement is refused rather than converted.
  if (stmtValue.type.type != SqlType::NVarChar)
    raise(message(messages::ParameterType, {"@statement", "ntext/nchar/nvarchar"}));
  std::vector<ParamDecl> decls;
  std::string paramsText;
  if (params) {
    Datum p = c.eval(*params->value);
    if (p.type.type != SqlType::NVarChar)
      raise(message(messages::ParameterType, {"@params", "ntext/nchar/nvarchar"}));
    if (!p.isNull()) paramsText = p.str();
    try {
      decls = parseParameterList(paramsText);
    } catch (const ParseError& e) {
      c.frame.reply.message(e.message);  // on the line of the parameter list
      throw SqlError{{}, e.message.number, Reach::Statement};
    }
  }
  if (stmtValue.isNull()) {
    c.frame.reply.returnStatus(0);
    c.frame.reply.done(DoneKind::DoneProc, false, std::nullopt);
    return;
  }
  // Bind the actual parameters to the declared ones: positional ones in order, named ones by name.
  std::vector<const ProcArg*> bound(decls.size(), nullptr);
  size_t nextPositional = 0;
  for (const ProcArg* a : values) {
    size_t index = decls.size();
    if (a->parameter.empty()) {
      index = nextPositional++;
      if (index >= decls.size())
        raise(message(messages::TooManyArguments, {"sp_executesql"}));
    } else {
      for (size_t i = 0; i < decls.size(); i++)
        if (text::equal(decls[i].name, a->parameter)) index = i;
      if (index == decls.size()) raise(message(messages::NotAParameter, {a->parameter, "sp_executesql"}));
    }
    if (a->output && !decls[index].output)
      raise(message(messages::ParameterNotOutput, {decls[index].name}));
    if (a->output && a->value->kind != ExprKind::Variable)
      raise(message(messages::OutputConstant));
    bound[index] = a;
  }
  Scope scope;
  std::vector<std::string> names;
  for (size_t i = 0; i < decls.size(); i++) {
    if (!bound[i])
      raise(message(messages::ParameterNotSupplied,
                    {paramsText, text::substring(stmtValue.str(), 0, 100), decls[i].name}));
    Variable v{decls[i].name, decls[i].type, nullOf(decls[i].type)};
    assign(v, c.eval(*bound[i]->value), c.codePage());
    scope.vars[text::lower(v.name)] = v;
    names.push_back(v.name);
  }
  runDynamic(stmtValue.str(), scope, names, c, runner);
  for (size_t i = 0; i < decls.size(); i++) {
    if (!bound[i]->output) continue;
    c.assign(bound[i]->value->name, scope.vars[text::lower(decls[i].name)].value);
  }
  int status = static_cast<int>(c.session.values.error);
  if (!s.returnVariable.empty()) c.assign(s.returnVariable, intDatum(status));
  c.frame.reply.returnStatus(status);
  c.frame.reply.done(DoneKind::DoneProc, false, std::nullopt);
}

}  // namespace

void execString(const ExecStringS& statement, const StatementContext& context, ScopeRunner& runner) {
  std::string text;
  for (const auto& part : statement.parts) {
    Datum d = context.eval(*part);
    // EXEC joins its parts itself: a NULL part adds nothing.
    if (!d.isNull()) text += convert(d, nvarcharType(0), context.codePage()).str();
  }
  Scope scope;
  runDynamic(text, scope, {}, context, runner);
}

void execProc(const ExecProcS& statement, const StatementContext& context, ScopeRunner& runner) {
  if (!text::equal(statement.procedure, "sp_executesql"))
    raise(message(messages::ProcedureMissing, {statement.procedure}));
  executesql(statement, context, runner);
}

}  // namespace standin
