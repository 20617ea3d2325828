// What FreeTDS reads of the connection strings the tool composes from hostile values: logged in to a stand-in
// through the real driver, the server says which login and which database it was given. A value the tool refuses
// is refused before any connection is tried.

#include "data_link_file.h"
#include "hostile_values.h"
#include "odbc_client.h"
#include "standin_server.h"
#include "tsql_quoting.h"

#include "dataaccess/error.h"
#include "dataaccess/init_string.h"
#include "dataaccess/query.h"
#include "text/strings.h"
#include "text/unicode.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using testsupport::bracketed;
using testsupport::quoted;

// Besides the hostile values, values that both parsers read alike only when written with care: bare with a "}",
// braced with a ";", a line break, a unit the driver manager reads as "}" in a bare value, units it reads as NUL.
std::vector<testsupport::HostileValue> loginValues() {
  auto values = testsupport::hostileValues();
  values.insert(values.end(), {{"closingBraceFirst", "}x{"},
                               {"semicolonsAndEquals", "a;b=c{d;UID=other"},
                               {"lineBreakAndBrace", "x\nDRIVER={Canary}"},
                               {"wideBraceBare", "x\u017dDRIVER={Canary}"},
                               {"lowByteZero", "\u4e00\u0100"},
                               {"blanksAndBrace", " x} "}});
  return values;
}

class FreeTdsLogin : public testing::Test {
 protected:
  // The login and database the server says the tool's connection has, or the tool's refusal.
  struct Outcome {
    std::string login;
    std::string database;
    std::optional<std::string> refusal;
  };

  Outcome logIn(const std::string& user, const std::string& password, const std::string& database) {
    const dataaccess::InitProperties link{{u"Provider", u"SQLOLEDB.1"},
                                          {u"Data Source", text::fromUtf8("127.0.0.1," + std::to_string(server_.port()))},
                                          {u"User ID", text::fromUtf8(user)},
                                          {u"Password", text::fromUtf8(password)},
                                          {u"Initial Catalog", text::fromUtf8(database)}};
    const std::filesystem::path file = std::filesystem::path(dir_.path().toStdString()) / "MSSQL.udl";
    testsupport::writeDataLinkFile(file, text::toUtf8(dataaccess::composeInitString(link)));
    dataaccess::Query query;
    query.setConnectionString(text::fromUtf8("FILE NAME=" + file.string()));
    query.addSql(u"SELECT SUSER_SNAME() AS login, DB_NAME() AS db");
    try {
      query.open();
    } catch (const dataaccess::Error& e) {
      return {{}, {}, text::toUtf8(e.message())};
    }
    return {text::toUtf8(query.fieldByName(u"login")), text::toUtf8(query.fieldByName(u"db")), std::nullopt};
  }

  testsupport::StandinServer server_;
  QTemporaryDir dir_;
};

// Each value as a login's name, another login's password and a database's name: the server is given exactly those,
// or the tool refuses the value naming its property before it connects.
TEST_F(FreeTdsLogin, TheServerIsGivenTheLoginPasswordAndDatabaseAsWritten) {
  testsupport::OdbcClient admin(server_.odbcConnectionString());
  for (const auto& value : loginValues()) {
    SCOPED_TRACE(value.name);
    // Nothing is dropped afterwards: a session the query has just closed may still hold its database.
    const std::string checked = std::string("checked_") + value.name;
    const std::string& text = value.text;
    if (text.find('\0') != std::string::npos) {
      // No login or database of the server's can be named so; the tool refuses it before connecting.
      EXPECT_THAT(logIn(text, "Pw-1", "master").refusal, testing::Optional(testing::HasSubstr("“User ID”")));
      continue;
    }
    // The data link's Initial Catalog is taken without its outer blanks, as OLE DB's providers take it.
    const std::string database = text::toUtf8(text::trimmed(text::fromUtf8(text)));
    admin.run("CREATE LOGIN " + bracketed(text) + " WITH PASSWORD = N'Pw-1'; CREATE LOGIN " + checked +
              " WITH PASSWORD = " + quoted(text) + "; CREATE DATABASE " + bracketed(database));
    const Outcome named = logIn(text, "Pw-1", "master");
    const Outcome byPassword = logIn(checked, text, "master");
    const Outcome inDatabase = logIn("sa", server_.saPassword(), text);

    // FreeTDS is the one reader of all three, so each is written, or refused, alike.
    if (named.refusal) {
      EXPECT_THAT(*named.refusal, testing::HasSubstr("“User ID”"));
      EXPECT_THAT(byPassword.refusal, testing::Optional(testing::AllOf(testing::HasSubstr("“Password”"),
                                                                       testing::Not(testing::HasSubstr(text)))));
      EXPECT_THAT(inDatabase.refusal, testing::Optional(testing::HasSubstr("“Initial Catalog”")));
      continue;
    }
    EXPECT_EQ(named.login, text);
    EXPECT_EQ(byPassword.refusal, std::nullopt);
    EXPECT_EQ(byPassword.login, checked);
    EXPECT_EQ(inDatabase.refusal, std::nullopt);
    EXPECT_EQ(inDatabase.database, database);
  }
}

}  // namespace
