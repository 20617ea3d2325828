#include "engine/execution/login_options.h"

#include "engine/core/messages.h"
#include "engine/core/sql_error.h"
#include "engine/core/text.h"

namespace standin {

namespace {

void refuseForWindows(const LoginOptions& o) {
  const char* given = o.password                 ? "PASSWORD"
                      : o.oldPassword            ? "OLD_PASSWORD"
                      : o.mustChange             ? "MUST_CHANGE"
                      : o.checkPolicy            ? "CHECK_POLICY"
                      : o.checkExpiration        ? "CHECK_EXPIRATION"
                                                 : nullptr;
  if (given) raise(message(messages::WindowsLoginParameter, {given}));
}

// The server speaks us_english only (the language the login's ENVCHANGE names); English is its alias.
std::string officialLanguage(const std::string& name) {
  if (text::equal(name, "us_english") || text::equal(name, "English")) return "us_english";
  raise(message(messages::LanguageMissing, {name}));
}

}  // namespace

void applyLoginOptions(LoginSettings& settings, LoginKind kind, const LoginOptions& o, const Catalog& catalog,
                       int64_t now) {
  if (kind == LoginKind::Windows) refuseForWindows(o);
  LoginSettings next = settings;
  if (o.checkPolicy) next.checkPolicy = *o.checkPolicy;
  // Turning the policy off resets the expiration check with it, unless the same statement asks for it (which is
  // then refused below).
  if (o.checkPolicy == false && !o.checkExpiration) next.checkExpiration = false;
  if (o.checkExpiration) next.checkExpiration = *o.checkExpiration;
  if (o.password) next.mustChange = o.mustChange;
  if (next.checkExpiration && !next.checkPolicy) raise(message(messages::ExpirationNeedsPolicy));
  if (next.mustChange && !(next.checkPolicy && next.checkExpiration)) raise(message(messages::MustChangeNeedsPolicy));
  if (o.defaultDatabase) {
    const Database* db = catalog.find(*o.defaultDatabase);
    if (!db) raise(message(messages::DefaultDatabaseMissing, {*o.defaultDatabase}));
    next.defaultDatabase = db->name;
  }
  if (o.defaultLanguage) next.defaultLanguage = officialLanguage(*o.defaultLanguage);
  if (o.password) next.passwordSet = now;
  next.modified = now;
  settings = next;
}

}  // namespace standin
