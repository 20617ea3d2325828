#include "engine/execution/simple_statements.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

// RAISERROR's printf-like substitution: %s, %d, %i, %u, %x, %X, %o, %%, with optional flags and width.
std::string formatRaiserror(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); i++) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      i++;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::string("-+ #0123456789.*lhI").find(format[j]) != std::string::npos) j++;
    if (j >= format.size()) break;
    char conv = format[j];
    if (std::string("sdiuxXo").find(conv) != std::string::npos) {
      out += next < args.size() ? args[next] : std::string("(null)");
      next++;
    }
    i = j;
  }
  return out;
}

}  // namespace

std::optional<int64_t> selectStatement(const SelectS& st, const StatementContext& context) {
  const Query& s = *st.select;
  Evaluator evaluator = context.evaluator();
  evaluator.checkReads(s);
  if (s.assigns()) {
    // Assignments see each row in turn; the last row wins, and no row leaves the variables as they were.
    std::vector<std::vector<Datum>> rows = evaluator.assignments(s);
    for (const auto& row : rows)
      for (size_t i = 0; i < s.items.size(); i++) context.assign(s.items[i].assignVariable, row[i]);
    context.session.values.rowCount = static_cast<int64_t>(rows.size());
    return context.session.values.rowCount;
  }
  RowSet r = evaluator.query(s);
  std::vector<Column> columns;
  for (const auto& col : r.columns) columns.push_back({col.name, col.type.type, col.type.length});
  context.frame.reply.columns(columns);
  for (const auto& row : r.rows) {
    std::vector<Value> values;
    for (const auto& d : row) values.push_back(d.value);
    context.frame.reply.row(values);
  }
  context.session.values.rowCount = static_cast<int64_t>(r.rows.size());
  return context.session.values.rowCount;
}

void declare(const DeclareS& statement, const StatementContext& context) {
  for (const auto& d : statement.vars) {
    Variable v{d.name, d.type, nullOf(d.type)};
    if (d.init) {
      Evaluator evaluator = context.evaluator();
      evaluator.checkReads(*d.init);
      assign(v, evaluator.value(*d.init), context.codePage());
    }
    context.frame.scope.vars[text::lower(d.name)] = v;
  }
}

void setVariable(const SetVariableS& statement, const StatementContext& context) {
  Variable& v = context.variable(statement.name);
  Evaluator evaluator = context.evaluator();
  evaluator.checkReads(*statement.value);
  Datum value = evaluator.value(*statement.value);
  if (statement.op != "=") {
    // @v += x is @v = @v + x.
    Expr op;
    op.kind = ExprKind::Arith;
    op.name = statement.op.substr(0, 1);
    auto left = std::make_unique<Expr>();
    left->literal = v.value;
    auto right = std::make_unique<Expr>();
    right->literal = value;
    op.args.push_back(std::move(left));
    op.args.push_back(std::move(right));
    value = evaluator.value(op);
  }
  assign(v, value, context.codePage());
  context.session.values.rowCount = 1;
}

void setOption(const SetOptionS& statement, const StatementContext& context) {
  for (const auto& name : statement.options)
    if (name == "NOCOUNT") context.session.nocount = statement.value == "ON";
  context.session.values.rowCount = 0;
}

void print(const PrintS& statement, const StatementContext& context) {
  context.send({0, 1, 0, context.text(*statement.value, 4000), 1, ""});
  context.session.values.rowCount = 0;
}

void raiserror(const RaiserrorS& statement, const StatementContext& context) {
  Evaluator evaluator = context.evaluator();
  const int codePage = context.codePage();
  Datum messageValue = evaluator.value(*statement.args[0]);
  Datum severityValue = convert(evaluator.value(*statement.args[1]), intType(), codePage);
  Datum stateValue = convert(evaluator.value(*statement.args[2]), intType(), codePage);
  int severity = severityValue.isNull() ? 16 : static_cast<int>(severityValue.integer());
  int state = stateValue.isNull() ? 1 : static_cast<int>(stateValue.integer());
  if (severity > 18 && std::find(statement.with.begin(), statement.with.end(), "LOG") == statement.with.end())
    raise(message(messages::RaiserrorSeverityNeedsLog));
  severity = std::clamp(severity, 0, 25);
  if (state < 0 || state > 255) state = 1;
  std::vector<std::string> args;
  for (size_t i = 3; i < statement.args.size(); i++) {
    Datum a = evaluator.value(*statement.args[i]);
    args.push_back(a.isNull() ? "(null)" : convert(a, nvarcharType(4000), codePage).str());
  }
  Message raised{50000, state, severity, "", 1, ""};
  if (messageValue.type.isString()) {
    raised.text = formatRaiserror(messageValue.isNull() ? std::string() : messageValue.str(), args);
  } else {
    // A number names a message of sys.messages, and the user-defined ones are not there.
    raised = message(messages::RaiserrorNumberUnknown,
                     {messageValue.isNull() ? 0 : messageValue.integer(), severity, state});
    raised.state = state;
  }
  context.session.values.rowCount = 0;
  if (raised.severity >= 20) raise(raised, Reach::Batch);
  if (raised.severity > 10) raise(raised);
  context.send(raised);
}

// The session enters the database under the catalog's lock, so that two sessions cannot both take the one place
// of a single-user database.
void use(const UseS& statement, const StatementContext& context) {
  std::string name;
  {
    auto guard = context.instance.lock();
    const Database* db = context.instance.catalog().find(statement.database);
    if (!db) raise(message(messages::DatabaseMissing, {statement.database}));
    if (auto refusal = context.rights().openRefusal(*db)) raise(*refusal);
    if (!context.rights().mayAccess(*db)) raise(message(messages::DatabaseNoAccess, {context.session.login, db->name}));
    name = db->name;
    context.changeDatabase(name);
  }
  context.send(message(messages::DatabaseChanged, {name}));
  context.session.values.rowCount = 0;
}

void waitfor(const WaitforS& statement, const StatementContext& context) {
  std::string value = context.text(*statement.delay, 100);
  int h = 0, m = 0, sec = 0, ms = 0;
  char extra = 0;
  int n = std::sscanf(value.c_str(), "%d:%d:%d.%d%c", &h, &m, &sec, &ms, &extra);
  if (n < 2 || n > 4 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59 || ms < 0)
    raise(message(messages::WaitforTimeSyntax, {value}));
  context.wait(h * 3600 + m * 60 + sec + ms / 1000.0);
  context.session.values.rowCount = 0;
}

}  // namespace standin
