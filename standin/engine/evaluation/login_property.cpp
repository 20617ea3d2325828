#include "engine/evaluation/login_property.h"

#include "engine/core/text.h"
#include "engine/evaluation/rights.h"

namespace standin {

namespace {

// What SQL Server answers for a time it never recorded: 1900-01-01 00:00.
Datum neverHappened() { return {DateTime{-DaysFrom1900To1970 * DayMillis}, datetimeType()}; }

}  // namespace

Datum loginProperty(Instance& instance, const std::string& asking, const std::string& login,
                    const std::string& property) {
  // VIEW on the login: one's own, or any to sysadmin.
  const bool sysadmin = Rights(instance, asking).isSysadmin();
  auto guard = instance.lock();
  const Login* l = instance.catalog().findLogin(login);
  if (!l || l->kind != LoginKind::Sql || (!sysadmin && !text::equal(l->name, asking))) return nullOf(intType());
  const LoginSettings& s = l->settings;
  auto is = [&](const char* name) { return text::equal(property, name); };
  if (is("IsLocked") || is("IsExpired") || is("BadPasswordCount") || is("HistoryLength")) return intDatum(0);
  if (is("IsMustChange")) return intDatum(s.mustChange ? 1 : 0);
  if (is("DefaultDatabase")) return {s.defaultDatabase, nvarcharType(128)};
  if (is("DefaultLanguage")) return {s.defaultLanguage, nvarcharType(128)};
  if (is("PasswordLastSetTime")) return {DateTime{s.passwordSet}, datetimeType()};
  if (is("BadPasswordTime") || is("LockoutTime")) return neverHappened();
  return nullOf(intType());
}

}  // namespace standin
