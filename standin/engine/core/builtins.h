#pragma once
// The built-in functions and @@ variables of this server, in one table: the parser accepts these names and no
// others, and the evaluator computes each of them.

#include <optional>
#include <string_view>

namespace standin {

enum class Function {
  Abs, Char, CharIndex, Coalesce, Count, DatabasePropertyEx, DataLength, DbId, DbName, FileProperty, GetDate,
  HasPermsByName, IsNull, IsSrvRoleMember, Left, Len, LoginProperty, Lower, Ltrim, Max, Min, NChar, NullIf, QuoteName, Replace,
  Reverse, Right, Rtrim, ServerProperty, Space, Substring, Sum, SuserName, SuserSname, Upper
};

enum class Global {
  Error, FetchStatus, Language, MaxPrecision, NestLevel, RowCount, ServerName, ServiceName, Spid, TranCount, Version
};

// By name, in any case: "len", "@@spid".
std::optional<Function> functionByName(std::string_view name);
std::optional<Global> globalByName(std::string_view name);

// COUNT, MAX, MIN and SUM, which take their argument from every row of a group.
bool isAggregate(Function function);

}  // namespace standin
