#include "engine/evaluation/functions.h"

#include <algorithm>

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

TypeSpec stringResult(const TypeSpec& input) {
  if (input.type == SqlType::NVarChar) return nvarcharType(input.length == 0 ? 0 : 4000);
  return varcharType(input.length == 0 ? 0 : 8000);
}

}  // namespace

Datum callFunction(const Expr& e, const std::vector<Datum>& a, const EvalContext& context) {
  const std::string& f = e.name;
  const int codePage = context.codePage;
  auto want = [&](size_t lo, size_t hi) {
    if (a.size() < lo || a.size() > hi) raise(message(messages::ArgumentCount, {text::lower(f), lo}), Reach::Scope);
  };
  auto str = [&](size_t i, TypeSpec t = nvarcharType(0)) { return convert(a[i], t, codePage).str(); };
  auto num = [&](size_t i) { return convert(a[i], {SqlType::BigInt, 0, false}, codePage).integer(); };
  auto anyNull = [&] {
    for (const auto& d : a)
      if (d.isNull()) return true;
    return false;
  };
  auto sameString = [&](std::string s, const TypeSpec& like) {
    TypeSpec t = stringResult(like.isString() ? like : varcharType(30));
    return Datum{std::move(s), t};
  };

  switch (e.function) {
    case Function::GetDate:
      want(0, 0);
      return {DateTime{context.instance.now()}, datetimeType()};
    case Function::Replace: {
      want(3, 3);
      auto asString = [](const Datum& d) { return d.type.isString() ? d.type : varcharType(30); };
      TypeSpec t = stringResult(dominantType(asString(a[0]), dominantType(asString(a[1]), asString(a[2]))));
      if (anyNull()) return nullOf(t);
      return {text::replaceAll(str(0), str(1), str(2)), t};
    }
    case Function::QuoteName: {
      want(1, 2);
      TypeSpec t = nvarcharType(258);
      if (anyNull()) return nullOf(t);
      std::string value = str(0);
      if (text::length(value) > 128) return nullOf(t);
      std::string quote = a.size() > 1 ? str(1) : "[";
      std::string open, close;
      if (quote == "[" || quote == "]") open = "[", close = "]";
      else if (quote == "'" || quote == "\"" || quote == "`") open = close = quote;
      else if (quote == "(" || quote == ")") open = "(", close = ")";
      else if (quote == "<" || quote == ">") open = "<", close = ">";
      else if (quote == "{" || quote == "}") open = "{", close = "}";
      else return nullOf(t);
      std::string out = open;
      for (char c : value) {
        out.push_back(c);
        if (std::string(1, c) == close) out.push_back(c);
      }
      return {out + close, t};
    }
    case Function::Len: {
      want(1, 1);
      if (anyNull()) return nullOf(intType());
      std::string s = str(0);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return intDatum(static_cast<int64_t>(text::length(s)));
    }
    case Function::DataLength: {
      want(1, 1);
      if (anyNull()) return nullOf(intType());
      if (!a[0].type.isString()) return intDatum(a[0].type.type == SqlType::BigInt ? 8 : 4);
      int64_t chars = static_cast<int64_t>(text::length(a[0].str()));
      return intDatum(a[0].type.type == SqlType::NVarChar ? chars * 2 : static_cast<int64_t>(a[0].str().size()));
    }
    case Function::Left:
    case Function::Right: {
      want(2, 2);
      if (anyNull()) return nullOf(stringResult(a[0].type));
      int64_t n = num(1);
      if (n < 0) raise(message(messages::InvalidLengthArgument, {text::lower(f)}));
      std::string s = str(0);
      size_t len = text::length(s);
      size_t take = std::min<size_t>(static_cast<size_t>(n), len);
      return sameString(e.function == Function::Left ? text::substring(s, 0, take)
                                                     : text::substring(s, len - take, take),
                        a[0].type);
    }
    case Function::Substring: {
      want(3, 3);
      if (anyNull()) return nullOf(stringResult(a[0].type));
      int64_t start = num(1), count = num(2);
      if (count < 0) raise(message(messages::InvalidSubstringLength));
      int64_t end = start + count;  // exclusive, 1-based
      if (start < 1) start = 1;
      std::string s = end > start ? text::substring(str(0), static_cast<size_t>(start - 1),
                                                    static_cast<size_t>(end - start))
                                  : std::string();
      return sameString(s, a[0].type);
    }
    case Function::Upper:
    case Function::Lower:
    case Function::Ltrim:
    case Function::Rtrim:
    case Function::Reverse: {
      want(1, 1);
      if (anyNull()) return nullOf(stringResult(a[0].type));
      std::string s = str(0);
      if (e.function == Function::Upper) {
        s = text::upper(s);
      } else if (e.function == Function::Lower) {
        s = text::lower(s);
      } else if (e.function == Function::Ltrim) {
        s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
      } else if (e.function == Function::Rtrim) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
      } else {
        auto chars = text::decode(s);
        std::reverse(chars.begin(), chars.end());
        s = text::encode(chars);
      }
      return sameString(s, a[0].type);
    }
    case Function::IsNull:
      want(2, 2);
      if (!a[0].isNull()) return a[0];
      // A bare NULL has no type of its own to convert the replacement to.
      if (e.args[0]->kind == ExprKind::Literal) return a[1];
      return convert(a[1], a[0].type, codePage);
    case Function::Coalesce: {
      if (a.size() < 2) raise(message(messages::CoalesceArguments), Reach::Scope);
      TypeSpec t = a[0].type;
      for (const auto& d : a) t = dominantType(t, d.type);
      for (const auto& d : a)
        if (!d.isNull()) return convert(d, t, codePage);
      return nullOf(t);
    }
    case Function::NullIf:
      want(2, 2);
      if (!a[0].isNull() && !a[1].isNull() && compareValues(a[0], a[1], codePage) == 0) return nullOf(a[0].type);
      return a[0];
    case Function::CharIndex: {
      want(2, 3);
      if (anyNull()) return nullOf(intType());
      auto needle = text::decode(text::lower(str(0))), hay = text::decode(text::lower(str(1)));
      int64_t start = a.size() > 2 ? std::max<int64_t>(num(2), 1) : 1;
      if (needle.empty()) return intDatum(0);
      auto pos = hay.find(needle, static_cast<size_t>(start - 1));
      return intDatum(pos == std::u32string::npos ? 0 : static_cast<int64_t>(pos) + 1);
    }
    case Function::Abs:
      want(1, 1);
      if (anyNull()) return nullOf(intType());
      return intDatum(std::abs(num(0)));
    case Function::Char:
    case Function::NChar: {
      want(1, 1);
      bool narrow = e.function == Function::Char;
      TypeSpec t = narrow ? varcharType(1) : nvarcharType(1);
      if (anyNull()) return nullOf(t);
      int64_t c = num(0);
      if (c < 0 || (narrow && c > 255) || c > 0xFFFF) return nullOf(t);
      return {text::encode(std::u32string(1, static_cast<char32_t>(c))), t};
    }
    case Function::Space:
      want(1, 1);
      if (anyNull()) return nullOf(varcharType(8000));
      return {std::string(static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(num(0), 8000))), ' '),
              varcharType(8000)};
    case Function::SuserSname:
    case Function::SuserName:
      want(0, 1);
      return {context.login, nvarcharType(128)};
    case Function::IsSrvRoleMember: {
      want(1, 2);
      if (anyNull()) return nullOf(intType());
      // The login asked about, the session's own unless named; NULL for one the server does not have.
      const std::string login = a.size() == 2 ? str(1) : context.login;
      if (a.size() == 2) {
        auto guard = context.instance.lock();
        if (!context.instance.catalog().findLogin(login)) return nullOf(intType());
      }
      if (text::equal(str(0), "sysadmin"))
        return intDatum(Rights(context.instance, login, context.session).isSysadmin() ? 1 : 0);
      if (text::equal(str(0), "public")) return intDatum(1);
      return nullOf(intType());  // a role this server does not have
    }
    case Function::HasPermsByName:
      want(3, 5);
      return Rights(context.instance, context.login, context.session).hasPermsByName(a, context.database, codePage);
    case Function::DbName: {
      want(0, 1);
      if (a.empty()) return {context.database, nvarcharType(128)};
      if (a[0].isNull()) return nullOf(nvarcharType(128));
      auto guard = context.instance.lock();
      const Database* db = context.instance.catalog().findId(num(0));
      return db ? Datum{db->name, nvarcharType(128)} : nullOf(nvarcharType(128));
    }
    case Function::DbId: {
      want(0, 1);
      auto guard = context.instance.lock();
      // DB_ID(NULL) is NULL: a name no database has.
      const std::string name = a.empty() ? context.database : a[0].isNull() ? std::string("\x01") : str(0);
      const Database* db = context.instance.catalog().find(name);
      return db ? intDatum(db->id, SqlType::SmallInt) : nullOf({SqlType::SmallInt, 0, false});
    }
    case Function::DatabasePropertyEx: {
      want(2, 2);
      TypeSpec t = nvarcharType(128);
      if (anyNull()) return nullOf(t);
      auto guard = context.instance.lock();
      const Database* db = context.instance.catalog().find(str(0));
      if (!db) return nullOf(t);
      std::string p = text::upper(str(1));
      if (p == "RECOVERY") return {std::string(recoveryName(db->recovery)), t};
      if (p == "STATUS") return {std::string(stateName(db->state)), t};
      if (p == "UPDATEABILITY") return {std::string(db->isUnwritable() ? "READ_ONLY" : "READ_WRITE"), t};
      if (p == "USERACCESS") return {std::string(userAccessName(db->userAccess)), t};
      if (p == "COLLATION") return {std::string("SQL_Latin1_General_CP1_CI_AS"), t};
      return nullOf(t);
    }
    case Function::FileProperty: {
      want(2, 2);
      if (anyNull()) return nullOf(intType());
      auto guard = context.instance.lock();
      const Database* db = context.instance.catalog().find(context.database);
      if (!db) return nullOf(intType());
      for (const auto& file : db->files) {
        if (!text::equal(file.name, str(0))) continue;
        std::string p = text::upper(str(1));
        if (p == "SPACEUSED") return intDatum(file.used);
        if (p == "ISLOGFILE") return intDatum(file.type == FileType::Log ? 1 : 0);
        if (p == "ISPRIMARYFILE") return intDatum(file.fileId == 1 ? 1 : 0);
        return nullOf(intType());
      }
      return nullOf(intType());
    }
    case Function::ServerProperty: {
      want(1, 1);
      TypeSpec t = nvarcharType(128);
      if (anyNull()) return nullOf(t);
      std::string p = text::upper(str(0));
      if (p == "SERVERNAME") return {context.instance.serverName(), t};
      if (p == "MACHINENAME") return {context.instance.name(), t};
      if (p == "INSTANCENAME" && context.instance.instanceName()) return {*context.instance.instanceName(), t};
      if (p == "PRODUCTVERSION") return {std::string("15.0.2000.5"), t};
      if (p == "EDITION") return {std::string("Developer Edition (64-bit)"), t};
      if (p == "COLLATION") return {std::string("SQL_Latin1_General_CP1_CI_AS"), t};
      return nullOf(t);
    }
    case Function::Count:
    case Function::Max:
    case Function::Min:
    case Function::Sum:
      break;  // aggregates, computed over their group
  }
  raise(message(messages::UnknownFunction, {text::lower(f)}), Reach::Scope);
}

}  // namespace standin
