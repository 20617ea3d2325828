#include "engine/evaluation/functions.h"

#include <algorithm>

#include "engine/core/messages.h"
#include "engine/core/product.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"
#include "engine/evaluation/login_property.h"

namespace standin {

namespace {

// One call of a built-in: its expression, its evaluated arguments, and where it runs.
struct Call {
  const Expr& expr;
  const std::vector<Datum>& args;
  const EvalContext& context;

  // 174 for a call with fewer than least or more than most arguments.
  void expectArguments(size_t least, size_t most) const {
    if (args.size() < least || args.size() > most)
      raise(message(messages::ArgumentCount, {text::lower(expr.name), least}), Reach::Scope);
  }
  std::string string(size_t i) const { return convert(args[i], nvarcharType(0), context.codePage).str(); }
  int64_t integer(size_t i) const {
    return convert(args[i], {SqlType::BigInt, 0, false}, context.codePage).integer();
  }
  bool anyNull() const {
    return std::any_of(args.begin(), args.end(), [](const Datum& d) { return d.isNull(); });
  }
};

TypeSpec stringResult(const TypeSpec& input) {
  if (input.type == SqlType::NVarChar) return nvarcharType(input.length == 0 ? 0 : 4000);
  return varcharType(input.length == 0 ? 0 : 8000);
}

// A string made from the argument like: nvarchar from nvarchar, varchar from anything else.
Datum sameString(std::string s, const TypeSpec& like) {
  return {std::move(s), stringResult(like.isString() ? like : varcharType(30))};
}

Datum getDate(const Call& call) {
  call.expectArguments(0, 0);
  return {DateTime{call.context.instance.now()}, datetimeType()};
}

Datum replace(const Call& call) {
  call.expectArguments(3, 3);
  const auto& a = call.args;
  auto asString = [](const Datum& d) { return d.type.isString() ? d.type : varcharType(30); };
  TypeSpec t = stringResult(dominantType(asString(a[0]), dominantType(asString(a[1]), asString(a[2]))));
  if (call.anyNull()) return nullOf(t);
  return {text::replaceAll(call.string(0), call.string(1), call.string(2)), t};
}

// The closing delimiter of the opening one QUOTENAME was given; nothing for a character it does not take.
std::optional<std::pair<std::string, std::string>> quoteDelimiters(const std::string& quote) {
  if (quote == "[" || quote == "]") return std::pair{"[", "]"};
  if (quote == "'" || quote == "\"" || quote == "`") return std::pair{quote, quote};
  if (quote == "(" || quote == ")") return std::pair{"(", ")"};
  if (quote == "<" || quote == ">") return std::pair{"<", ">"};
  if (quote == "{" || quote == "}") return std::pair{"{", "}"};
  return std::nullopt;
}

Datum quoteName(const Call& call) {
  call.expectArguments(1, 2);
  TypeSpec t = nvarcharType(258);
  if (call.anyNull()) return nullOf(t);
  std::string value = call.string(0);
  if (text::length(value) > 128) return nullOf(t);
  const auto delimiters = quoteDelimiters(call.args.size() > 1 ? call.string(1) : "[");
  if (!delimiters) return nullOf(t);
  const auto& [open, close] = *delimiters;
  std::string out = open;
  for (char c : value) {
    out.push_back(c);
    if (std::string(1, c) == close) out.push_back(c);
  }
  return {out + close, t};
}

Datum len(const Call& call) {
  call.expectArguments(1, 1);
  if (call.anyNull()) return nullOf(intType());
  std::string s = call.string(0);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return intDatum(static_cast<int64_t>(text::length(s)));
}

Datum dataLength(const Call& call) {
  call.expectArguments(1, 1);
  if (call.anyNull()) return nullOf(intType());
  const Datum& a = call.args[0];
  if (!a.type.isString()) return intDatum(a.type.type == SqlType::BigInt ? 8 : 4);
  int64_t chars = static_cast<int64_t>(text::length(a.str()));
  return intDatum(a.type.type == SqlType::NVarChar ? chars * 2 : static_cast<int64_t>(a.str().size()));
}

// LEFT and RIGHT: the first or the last n characters.
Datum edge(const Call& call, bool fromLeft) {
  call.expectArguments(2, 2);
  if (call.anyNull()) return nullOf(stringResult(call.args[0].type));
  int64_t n = call.integer(1);
  if (n < 0) raise(message(messages::InvalidLengthArgument, {text::lower(call.expr.name)}));
  std::string s = call.string(0);
  size_t length = text::length(s);
  size_t take = std::min<size_t>(static_cast<size_t>(n), length);
  return sameString(fromLeft ? text::substring(s, 0, take) : text::substring(s, length - take, take),
                    call.args[0].type);
}

Datum left(const Call& call) { return edge(call, true); }
Datum right(const Call& call) { return edge(call, false); }

Datum substring(const Call& call) {
  call.expectArguments(3, 3);
  if (call.anyNull()) return nullOf(stringResult(call.args[0].type));
  int64_t start = call.integer(1), count = call.integer(2);
  if (count < 0) raise(message(messages::InvalidSubstringLength));
  int64_t end = start + count;  // exclusive, 1-based
  if (start < 1) start = 1;
  std::string s = end > start ? text::substring(call.string(0), static_cast<size_t>(start - 1),
                                                static_cast<size_t>(end - start))
                              : std::string();
  return sameString(s, call.args[0].type);
}

// UPPER, LOWER, LTRIM, RTRIM and REVERSE: one string changed, of the type it came in.
Datum changed(const Call& call, std::string (*change)(std::string)) {
  call.expectArguments(1, 1);
  if (call.anyNull()) return nullOf(stringResult(call.args[0].type));
  return sameString(change(call.string(0)), call.args[0].type);
}

Datum upper(const Call& call) {
  return changed(call, [](std::string s) { return text::upper(s); });
}

Datum lower(const Call& call) {
  return changed(call, [](std::string s) { return text::lower(s); });
}

Datum ltrim(const Call& call) {
  return changed(call, [](std::string s) { return s.erase(0, std::min(s.find_first_not_of(' '), s.size())); });
}

Datum rtrim(const Call& call) {
  return changed(call, [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  });
}

Datum reverse(const Call& call) {
  return changed(call, [](std::string s) {
    auto chars = text::decode(s);
    std::reverse(chars.begin(), chars.end());
    return text::encode(chars);
  });
}

Datum isNull(const Call& call) {
  call.expectArguments(2, 2);
  const auto& a = call.args;
  if (!a[0].isNull()) return a[0];
  // A bare NULL has no type of its own to convert the replacement to.
  if (call.expr.args[0]->kind == ExprKind::Literal) return a[1];
  return convert(a[1], a[0].type, call.context.codePage);
}

Datum coalesce(const Call& call) {
  if (call.args.size() < 2) raise(message(messages::CoalesceArguments), Reach::Scope);
  TypeSpec t = call.args[0].type;
  for (const auto& d : call.args) t = dominantType(t, d.type);
  for (const auto& d : call.args)
    if (!d.isNull()) return convert(d, t, call.context.codePage);
  return nullOf(t);
}

Datum nullIf(const Call& call) {
  call.expectArguments(2, 2);
  const auto& a = call.args;
  if (!a[0].isNull() && !a[1].isNull() && compareValues(a[0], a[1], call.context.codePage) == 0)
    return nullOf(a[0].type);
  return a[0];
}

Datum charIndex(const Call& call) {
  call.expectArguments(2, 3);
  if (call.anyNull()) return nullOf(intType());
  auto needle = text::decode(text::lower(call.string(0))), hay = text::decode(text::lower(call.string(1)));
  int64_t start = call.args.size() > 2 ? std::max<int64_t>(call.integer(2), 1) : 1;
  if (needle.empty()) return intDatum(0);
  auto pos = hay.find(needle, static_cast<size_t>(start - 1));
  return intDatum(pos == std::u32string::npos ? 0 : static_cast<int64_t>(pos) + 1);
}

Datum absolute(const Call& call) {
  call.expectArguments(1, 1);
  if (call.anyNull()) return nullOf(intType());
  return intDatum(std::abs(call.integer(0)));
}

// CHAR and NCHAR: the character of a code; NULL for one outside the type.
Datum character(const Call& call, bool narrow) {
  call.expectArguments(1, 1);
  TypeSpec t = narrow ? varcharType(1) : nvarcharType(1);
  if (call.anyNull()) return nullOf(t);
  int64_t c = call.integer(0);
  if (c < 0 || (narrow && c > 255) || c > 0xFFFF) return nullOf(t);
  return {text::encode(std::u32string(1, static_cast<char32_t>(c))), t};
}

Datum charOf(const Call& call) { return character(call, true); }
Datum ncharOf(const Call& call) { return character(call, false); }

Datum space(const Call& call) {
  call.expectArguments(1, 1);
  if (call.anyNull()) return nullOf(varcharType(8000));
  const int64_t count = std::max<int64_t>(0, std::min<int64_t>(call.integer(0), 8000));
  return {std::string(static_cast<size_t>(count), ' '), varcharType(8000)};
}

Datum loginName(const Call& call) {
  call.expectArguments(0, 1);
  return {call.context.login, nvarcharType(128)};
}

Datum isSrvRoleMember(const Call& call) {
  call.expectArguments(1, 2);
  if (call.anyNull()) return nullOf(intType());
  const EvalContext& context = call.context;
  // The login asked about, the session's own unless named; NULL for one the server does not have.
  const std::string login = call.args.size() == 2 ? call.string(1) : context.login;
  if (call.args.size() == 2) {
    auto guard = context.instance.lock();
    if (!context.instance.catalog().findLogin(login)) return nullOf(intType());
  }
  const std::string role = call.string(0);
  if (text::equal(role, "sysadmin"))
    return intDatum(Rights(context.instance, login, context.session).isSysadmin() ? 1 : 0);
  if (text::equal(role, "public")) return intDatum(1);
  return nullOf(intType());  // a role this server does not have
}

Datum loginPropertyOf(const Call& call) {
  call.expectArguments(2, 2);
  if (call.anyNull()) return nullOf(intType());
  return loginProperty(call.context.instance, call.context.login, call.string(0), call.string(1));
}

Datum hasPermsByName(const Call& call) {
  call.expectArguments(3, 5);
  const EvalContext& context = call.context;
  return Rights(context.instance, context.login, context.session)
      .hasPermsByName(call.args, context.database, context.codePage);
}

Datum dbName(const Call& call) {
  call.expectArguments(0, 1);
  const EvalContext& context = call.context;
  if (call.args.empty()) return {context.database, nvarcharType(128)};
  if (call.args[0].isNull()) return nullOf(nvarcharType(128));
  auto guard = context.instance.lock();
  const Database* db = context.instance.catalog().findId(call.integer(0));
  return db ? Datum{db->name, nvarcharType(128)} : nullOf(nvarcharType(128));
}

Datum dbId(const Call& call) {
  call.expectArguments(0, 1);
  const EvalContext& context = call.context;
  auto guard = context.instance.lock();
  // DB_ID(NULL) is NULL: a name no database has.
  const std::string name = call.args.empty()         ? context.database
                           : call.args[0].isNull() ? std::string("\x01")
                                                   : call.string(0);
  const Database* db = context.instance.catalog().find(name);
  return db ? intDatum(db->id, SqlType::SmallInt) : nullOf({SqlType::SmallInt, 0, false});
}

Datum databasePropertyEx(const Call& call) {
  call.expectArguments(2, 2);
  TypeSpec t = nvarcharType(128);
  if (call.anyNull()) return nullOf(t);
  auto guard = call.context.instance.lock();
  const Database* db = call.context.instance.catalog().find(call.string(0));
  if (!db) return nullOf(t);
  const std::string property = text::upper(call.string(1));
  if (property == "RECOVERY") return {std::string(recoveryName(db->recovery)), t};
  if (property == "STATUS") return {std::string(stateName(db->state)), t};
  if (property == "UPDATEABILITY") return {std::string(db->isUnwritable() ? "READ_ONLY" : "READ_WRITE"), t};
  if (property == "USERACCESS") return {std::string(userAccessName(db->userAccess)), t};
  if (property == "COLLATION") return {std::string("SQL_Latin1_General_CP1_CI_AS"), t};
  return nullOf(t);
}

Datum fileProperty(const Call& call) {
  call.expectArguments(2, 2);
  if (call.anyNull()) return nullOf(intType());
  auto guard = call.context.instance.lock();
  const Database* db = call.context.instance.catalog().find(call.context.database);
  if (!db) return nullOf(intType());
  const std::string fileName = call.string(0);
  const auto file = std::find_if(db->files.begin(), db->files.end(),
                                 [&](const DbFile& f) { return text::equal(f.name, fileName); });
  if (file == db->files.end()) return nullOf(intType());
  const std::string property = text::upper(call.string(1));
  if (property == "SPACEUSED") return intDatum(file->used);
  if (property == "ISLOGFILE") return intDatum(file->type == FileType::Log ? 1 : 0);
  if (property == "ISPRIMARYFILE") return intDatum(file->fileId == 1 ? 1 : 0);
  return nullOf(intType());
}

// SERVERPROPERTY is sql_variant; the stand-in has none, and gives each property in the base type SQL Server's
// variant holds for it: nvarchar(128) for names, paths and versions, int for numbers and flags. NULL for a property
// it does not know, as for a misspelt one, and for InstanceName on the default instance.
Datum serverProperty(const Call& call) {
  call.expectArguments(1, 1);
  TypeSpec t = nvarcharType(128);
  if (call.anyNull()) return nullOf(t);
  const Instance& instance = call.context.instance;
  const std::string property = text::upper(call.string(0));
  auto name = [&](std::string v) { return Datum{std::move(v), t}; };
  if (property == "SERVERNAME") return name(instance.serverName());
  if (property == "MACHINENAME") return name(instance.name());
  if (property == "INSTANCENAME") return instance.instanceName() ? name(*instance.instanceName()) : nullOf(t);
  if (property == "PRODUCTVERSION") return name(product::Version);
  if (property == "PRODUCTLEVEL") return name(product::Level);
  if (property == "EDITION") return name(product::Edition);
  if (property == "ENGINEEDITION") return intDatum(product::EngineEdition);
  if (property == "COLLATION") return name("SQL_Latin1_General_CP1_CI_AS");
  // SQL logins sign in beside Windows logins: mixed mode. One machine, no failover cluster.
  if (property == "ISINTEGRATEDSECURITYONLY" || property == "ISCLUSTERED") return intDatum(0);
  if (property == "ISHADRENABLED") return intDatum(instance.hadrEnabled() ? 1 : 0);
  // With the trailing backslash, as SQL Server gives these paths. A default instance's folders: a named instance's
  // databases are made in the same place here (see defaultPhysicalName).
  if (property == "INSTANCEDEFAULTDATAPATH" || property == "INSTANCEDEFAULTLOGPATH")
    return name(std::string(product::InstanceRoot) + "DATA\\");
  if (property == "INSTANCEDEFAULTBACKUPPATH") return name(std::string(product::InstanceRoot) + "Backup\\");
  return nullOf(t);
}

// Every scalar built-in; the aggregates are computed over their group, not here.
constexpr struct {
  Function function;
  Datum (*compute)(const Call&);
} Builtins[] = {
    {Function::Abs, absolute},
    {Function::Char, charOf},
    {Function::CharIndex, charIndex},
    {Function::Coalesce, coalesce},
    {Function::DatabasePropertyEx, databasePropertyEx},
    {Function::DataLength, dataLength},
    {Function::DbId, dbId},
    {Function::DbName, dbName},
    {Function::FileProperty, fileProperty},
    {Function::GetDate, getDate},
    {Function::HasPermsByName, hasPermsByName},
    {Function::IsNull, isNull},
    {Function::IsSrvRoleMember, isSrvRoleMember},
    {Function::Left, left},
    {Function::Len, len},
    {Function::LoginProperty, loginPropertyOf},
    {Function::Lower, lower},
    {Function::Ltrim, ltrim},
    {Function::NChar, ncharOf},
    {Function::NullIf, nullIf},
    {Function::QuoteName, quoteName},
    {Function::Replace, replace},
    {Function::Reverse, reverse},
    {Function::Right, right},
    {Function::Rtrim, rtrim},
    {Function::ServerProperty, serverProperty},
    {Function::Space, space},
    {Function::Substring, substring},
    {Function::SuserName, loginName},
    {Function::SuserSname, loginName},
    {Function::Upper, upper},
};

}  // namespace

Datum callFunction(const Expr& call, const std::vector<Datum>& args, const EvalContext& context) {
  for (const auto& builtin : Builtins)
    if (builtin.function == call.function) return builtin.compute({call, args, context});
  raise(message(messages::UnknownFunction, {text::lower(call.name)}), Reach::Scope);
}

}  // namespace standin
