// The login statements' own grammar: ALTER LOGIN, and the WITH list it shares with CREATE LOGIN.

#include "engine/syntax/ddl_parser.h"

namespace standin {

StmtPtr DdlParser::alterLogin() {
  auto s = std::make_unique<AlterLoginS>();
  s->name = name();
  if (accept("ENABLE")) s->enable = true;
  else if (accept("DISABLE")) s->enable = false;
  else if (accept("WITH")) s->options = loginOptions(true, false);
  else fail();
  return s;
}

// PASSWORD = 'new' may be followed, without a comma, by OLD_PASSWORD = 'old' (ALTER only) or MUST_CHANGE. The
// Windows logins' refusal of the password options is the statement's to make, with SQL Server's message; CREATE
// LOGIN … FROM WINDOWS has no such option in its grammar at all.
LoginOptions DdlParser::loginOptions(bool alter, bool windows) {
  LoginOptions o;
  auto onOff = [&] {
    if (accept("ON")) return true;
    if (accept("OFF")) return false;
    fail();
  };
  auto quoted = [&] {
    if (cur().kind != Tok::String) fail();
    return next().text;
  };
  commaList([&] {
    const std::string key = upperAscii(name());
    expectSymbol("=");
    if (key == "PASSWORD" && !windows) {
      o.password = quoted();
      if (isWord("HASHED")) unsupported("HASHED");
      if (alter && accept("OLD_PASSWORD")) {
        expectSymbol("=");
        o.oldPassword = quoted();
      }
      if (accept("MUST_CHANGE")) o.mustChange = true;
      if (isWord("UNLOCK")) unsupported("UNLOCK");
    } else if (key == "CHECK_POLICY" && !windows) {
      o.checkPolicy = onOff();
    } else if (key == "CHECK_EXPIRATION" && !windows) {
      o.checkExpiration = onOff();
    } else if (key == "DEFAULT_DATABASE") {
      o.defaultDatabase = name();
    } else if (key == "DEFAULT_LANGUAGE") {
      o.defaultLanguage = name();
    } else if (key == "NAME" && alter) {
      o.newName = name();
    } else {
      failAt(position() - 2);
    }
  });
  return o;
}

}  // namespace standin
