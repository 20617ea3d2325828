// Dynamic SQL: EXEC (string) and sp_executesql. A dynamic batch is parsed when it runs and runs in a scope of its
// own: its variables, its USE and its SET NOCOUNT end with it.

#include "parser.h"
#include "session.h"
#include "text.h"

namespace standin {

void SessionImpl::sendParseError(Frame& frame, const ParseError& e) {
  frame.line = e.message.line;
  send(frame, e.message);
}

void SessionImpl::runDynamic(const std::string& textValue, Scope& scope, const std::vector<std::string>& parameters,
                             Frame& frame) {
  Frame inner{frame.reply, scope, frame.depth + 1, 1};
  Batch batch;
  try {
    batch = parseBatch(textValue, codePage_, parameters);
  } catch (const ParseError& e) {
    sendParseError(inner, e);
    throw StatementFailed{e.message.number};
  }
  std::string savedDatabase = database_;
  bool savedNocount = nocount_;
  auto restore = [&] {
    nocount_ = savedNocount;
    if (database_ != savedDatabase) changeDatabase(savedDatabase, frame);
  };
  try {
    runBatch(batch, inner);
  } catch (const ScopeAborted& a) {
    restore();
    throw StatementFailed{a.number};
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void SessionImpl::execString(const ExecStringS& s, Frame& frame) {
  std::string textValue;
  for (const auto& part : s.parts) {
    Datum d = eval(*part, frame, nullptr);
    // EXEC joins its parts itself: a NULL part adds nothing.
    if (!d.isNull()) textValue += convert(d, nvarcharType(0), codePage_).str();
  }
  Scope scope;
  runDynamic(textValue, scope, {}, frame);
}

void SessionImpl::execProc(const ExecProcS& s, Frame& frame) {
  if (text::equal(s.procedure, "sp_executesql")) {
    executesql(s, frame);
    return;
  }
  fail(frame, message(messages::procedureMissing, {s.procedure}));
}

void SessionImpl::executesql(const ExecProcS& s, Frame& frame) {
  auto procFail = [&](const Message& m) {
    send(frame, m);
    frame.reply.done(DoneKind::DoneProc, true, std::nullopt);
    throw ProcedureFailed{m.number};
  };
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
    procFail(message(messages::parameterMissing, {"sp_executesql", "@statement"}));
  Datum stmtValue = eval(*statement->value, frame, nullptr);
  // sp_executesql takes Unicode text only; a varchar statement is refused rather than converted.
  if (stmtValue.type.type != SqlType::NVarChar)
    procFail(message(messages::parameterType, {"@statement", "ntext/nchar/nvarchar"}));
  std::vector<ParamDecl> decls;
  std::string paramsText;
  if (params) {
    Datum p = eval(*params->value, frame, nullptr);
    if (p.type.type != SqlType::NVarChar)
      procFail(message(messages::parameterType, {"@params", "ntext/nchar/nvarchar"}));
    if (!p.isNull()) paramsText = p.str();
    try {
      decls = parseParameterList(paramsText);
    } catch (const ParseError& e) {
      sendParseError(frame, e);
      frame.reply.done(DoneKind::DoneProc, true, std::nullopt);
      throw ProcedureFailed{e.message.number};
    }
  }
  if (stmtValue.isNull()) {
    frame.reply.returnStatus(0);
    frame.reply.done(DoneKind::DoneProc, false, std::nullopt);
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
        procFail(message(messages::tooManyArguments, {"sp_executesql"}));
    } else {
      for (size_t i = 0; i < decls.size(); i++)
        if (text::equal(decls[i].name, a->parameter)) index = i;
      if (index == decls.size()) procFail(message(messages::notAParameter, {a->parameter, "sp_executesql"}));
    }
    if (a->output && !decls[index].output)
      procFail(message(messages::parameterNotOutput, {decls[index].name}));
    if (a->output && a->value->kind != ExprKind::Variable)
      procFail(message(messages::outputConstant));
    bound[index] = a;
  }
  Scope scope;
  std::vector<std::string> names;
  for (size_t i = 0; i < decls.size(); i++) {
    if (!bound[i])
      procFail(message(messages::parameterNotSupplied, {paramsText, text::substring(stmtValue.str(), 0, 100), decls[i].name}));
    Variable v{decls[i].name, decls[i].type, nullOf(decls[i].type)};
    assign(v, eval(*bound[i]->value, frame, nullptr));
    scope.vars[text::lower(v.name)] = v;
    names.push_back(v.name);
  }
  try {
    runDynamic(stmtValue.str(), scope, names, frame);
  } catch (const StatementFailed& f) {
    frame.reply.done(DoneKind::DoneProc, true, std::nullopt);
    throw ProcedureFailed{f.number};
  }
  for (size_t i = 0; i < decls.size(); i++) {
    if (!bound[i]->output) continue;
    assign(variable(bound[i]->value->name, frame), scope.vars[text::lower(decls[i].name)].value);
  }
  int status = static_cast<int>(error_);
  if (!s.returnVariable.empty()) assign(variable(s.returnVariable, frame), intDatum(status));
  frame.reply.returnStatus(status);
  frame.reply.done(DoneKind::DoneProc, false, std::nullopt);
}

}  // namespace standin
