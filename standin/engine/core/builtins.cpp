#include "engine/core/builtins.h"

#include <algorithm>

namespace standin {

namespace {

template <typename T>
struct Named {
  std::string_view name;
  T value;
};

constexpr Named<Function> Functions[] = {
    {"ABS", Function::Abs},
    {"CHAR", Function::Char},
    {"CHARINDEX", Function::CharIndex},
    {"COALESCE", Function::Coalesce},
    {"COUNT", Function::Count},
    {"DATABASEPROPERTYEX", Function::DatabasePropertyEx},
    {"DATALENGTH", Function::DataLength},
    {"DB_ID", Function::DbId},
    {"DB_NAME", Function::DbName},
    {"FILEPROPERTY", Function::FileProperty},
    {"GETDATE", Function::GetDate},
    {"HAS_PERMS_BY_NAME", Function::HasPermsByName},
    {"ISNULL", Function::IsNull},
    {"IS_SRVROLEMEMBER", Function::IsSrvRoleMember},
    {"LEFT", Function::Left},
    {"LEN", Function::Len},
    {"LOGINPROPERTY", Function::LoginProperty},
    {"LOWER", Function::Lower},
    {"LTRIM", Function::Ltrim},
    {"MAX", Function::Max},
    {"MIN", Function::Min},
    {"NCHAR", Function::NChar},
    {"NULLIF", Function::NullIf},
    {"QUOTENAME", Function::QuoteName},
    {"REPLACE", Function::Replace},
    {"REVERSE", Function::Reverse},
    {"RIGHT", Function::Right},
    {"RTRIM", Function::Rtrim},
    {"SERVERPROPERTY", Function::ServerProperty},
    {"SPACE", Function::Space},
    {"SUBSTRING", Function::Substring},
    {"SUM", Function::Sum},
    {"SUSER_NAME", Function::SuserName},
    {"SUSER_SNAME", Function::SuserSname},
    {"UPPER", Function::Upper},
};

constexpr Named<Global> Globals[] = {
    {"@@ERROR", Global::Error},
    {"@@FETCH_STATUS", Global::FetchStatus},
    {"@@LANGUAGE", Global::Language},
    {"@@MAX_PRECISION", Global::MaxPrecision},
    {"@@NESTLEVEL", Global::NestLevel},
    {"@@ROWCOUNT", Global::RowCount},
    {"@@SERVERNAME", Global::ServerName},
    {"@@SERVICENAME", Global::ServiceName},
    {"@@SPID", Global::Spid},
    {"@@TRANCOUNT", Global::TranCount},
    {"@@VERSION", Global::Version},
};

bool sameAscii(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

template <typename T, size_t N>
std::optional<T> find(const Named<T> (&table)[N], std::string_view name) {
  for (const auto& entry : table)
    if (sameAscii(entry.name, name)) return entry.value;
  return std::nullopt;
}

}  // namespace

std::optional<Function> functionByName(std::string_view name) { return find(Functions, name); }
std::optional<Global> globalByName(std::string_view name) { return find(Globals, name); }

bool isAggregate(Function f) {
  return f == Function::Count || f == Function::Max || f == Function::Min || f == Function::Sum;
}

}  // namespace standin
