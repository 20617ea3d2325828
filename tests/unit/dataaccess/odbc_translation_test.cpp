#include "dataaccess/odbc_translation.h"

#include "named_case.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace dataaccess;

QString q(const char* text) { return QString::fromUtf8(text); }

InitProperties properties(const char* init) {
  auto parsed = parseInitString(q(init));
  if (!parsed) ADD_FAILURE() << "fixture does not parse: " << init;
  return parsed.value_or(InitProperties{});
}

const QStringList FreeTds{q("PostgreSQL Unicode"), q("FreeTDS")};
const QStringList Microsoft{q("FreeTDS"), q("ODBC Driver 17 for SQL Server"), q("ODBC Driver 18 for SQL Server")};

struct Case : testsupport::NamedCase {
  const char* init;
  QStringList drivers;
  const char* connectionString;
  int loginTimeout;
};

class Translation : public testing::TestWithParam<Case> {};

TEST_P(Translation, GivesTheDriverWhatTheDataLinkSays) {
  const auto result = translateDataLink(properties(GetParam().init), GetParam().drivers);
  ASSERT_TRUE(std::holds_alternative<OdbcConnectTarget>(result));
  EXPECT_EQ(std::get<OdbcConnectTarget>(result).connectionString, q(GetParam().connectionString));
  EXPECT_EQ(std::get<OdbcConnectTarget>(result).loginTimeoutSeconds, GetParam().loginTimeout);
}

// Messages name the server as the user wrote it in the data link, not as the driver is given it.
TEST(TranslationForMessages, KeepsTheDataSourceAsWritten) {
  for (const char* dataSource : {"tcp:srv.example.org, 1433", "HOST\\SQLEXPRESS,1500", "(local)"}) {
    const auto result =
        translateDataLink(properties((std::string("Provider=SQLOLEDB;Data Source=") + dataSource).c_str()), FreeTds);
    ASSERT_TRUE(std::holds_alternative<OdbcConnectTarget>(result));
    EXPECT_EQ(std::get<OdbcConnectTarget>(result).server, QString::fromUtf8(dataSource));
  }
  const auto unnamed = translateDataLink(properties("Provider=SQLOLEDB;User ID=sa"), FreeTds);
  EXPECT_EQ(std::get<OdbcConnectTarget>(unnamed).server, QStringLiteral("(local)"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Translation,
    testing::Values(
        Case{"sqlLogin",
             "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db;"
             "Data Source=srv",
             FreeTds,
             "Driver={FreeTDS};Server={srv};TDS_Version=7.4;Database={db};UID={sa};PWD={pw};", 15},
        Case{"hostCommaPort", "Provider=SQLNCLI11;Data Source=10.0.0.5,14330;User ID=sa;Password=", FreeTds,
             "Driver={FreeTDS};Server={10.0.0.5};Port={14330};TDS_Version=7.4;UID={sa};PWD={};", 15},
        Case{"tcpPrefix", "Provider=MSOLEDBSQL;Data Source=tcp:srv.example.org, 1433;Connect Timeout=3", FreeTds,
             "Driver={FreeTDS};Server={srv.example.org};Port={1433};TDS_Version=7.4;", 3},
        Case{"instance", "Provider=SQLOLEDB;Data Source=HOST\\SQLEXPRESS", FreeTds,
             "Driver={FreeTDS};Server={HOST\\SQLEXPRESS};TDS_Version=7.4;", 15},
        Case{"instanceAndPort", "Provider=SQLOLEDB;Data Source=HOST\\SQLEXPRESS,1500", FreeTds,
             "Driver={FreeTDS};Server={HOST\\SQLEXPRESS};Port={1500};TDS_Version=7.4;", 15},
        Case{"dot", "Provider=SQLOLEDB;Data Source=.", FreeTds,
             "Driver={FreeTDS};Server={localhost};TDS_Version=7.4;", 15},
        Case{"localWithInstance", "Provider=SQLOLEDB;Data Source=(LOCAL)\\SQL2019", FreeTds,
             "Driver={FreeTDS};Server={localhost\\SQL2019};TDS_Version=7.4;", 15},
        Case{"noDataSource", "Provider=SQLOLEDB", FreeTds, "Driver={FreeTDS};Server={localhost};TDS_Version=7.4;",
             15},
        Case{"integratedSecurityIgnoresUser",
             "Provider=SQLNCLI11.1;Integrated Security=SSPI;Persist Security Info=False;User ID=\"\";"
             "Initial Catalog=db;Data Source=HOST\\INSTANCE;Initial File Name=\"\";Server SPN=\"\"",
             FreeTds, "Driver={FreeTDS};Server={HOST\\INSTANCE};TDS_Version=7.4;Database={db};Trusted_Connection=Yes;",
             15},
        // FreeTDS reads a braced value to the first "}" followed by ";" and keeps every other brace as it is.
        Case{"bracesAndSemicolons", "Provider=SQLOLEDB;User ID=\"a;b\";Password=\"}p{w}\"", FreeTds,
             "Driver={FreeTDS};Server={localhost};TDS_Version=7.4;UID={a;b};PWD={}p{w}};", 15},
        Case{"blanksOfPasswordKept", "Provider=SQLOLEDB;User ID=sa;Password=\" pw \"", FreeTds,
             "Driver={FreeTDS};Server={localhost};TDS_Version=7.4;UID={sa};PWD={ pw };", 15},
        Case{"encryptionAsked", "Provider=SQLOLEDB;Data Source=s;Use Encryption for Data=True", FreeTds,
             "Driver={FreeTDS};Server={s};TDS_Version=7.4;Encryption=require;", 15},
        Case{"microsoftDriverPreferred",
             "Provider=SQLOLEDB.1;Data Source=tcp:HOST\\INST,1500;User ID=sa;Password=p}w;Use Encryption for Data=False",
             Microsoft,
             "Driver={ODBC Driver 18 for SQL Server};Server={HOST\\INST,1500};UID={sa};PWD={p}}w};Encrypt=no;", 15},
        Case{"microsoftTrust", "Provider=MSOLEDBSQL19;Data Source=s;Use Encryption for Data=Mandatory;"
                               "Trust Server Certificate=True",
             QStringList{q("ODBC Driver 17 for SQL Server")},
             "Driver={ODBC Driver 17 for SQL Server};Server={s};Encrypt=yes;TrustServerCertificate=yes;", 15},
        Case{"odbcBridge", "Provider=MSDASQL.1;Extended Properties=\"DRIVER={FreeTDS};SERVER=s;PORT=1\";User ID=u",
             FreeTds, "DRIVER={FreeTDS};SERVER=s;PORT=1;UID={u};", 15},
        Case{"odbcBridgeDsn", "Provider=MSDASQL.1;Data Source=MQIS;Connect Timeout=7", QStringList{},
             "DSN={MQIS};", 7},
        Case{"badTimeoutIsDefault", "Provider=SQLOLEDB;Connect Timeout=soon", FreeTds,
             "Driver={FreeTDS};Server={localhost};TDS_Version=7.4;", 15}),
    testsupport::caseName);

TEST(TranslationFailures, NameWhatCannotBeServed) {
  using Kind = TranslationFailure::Kind;
  const auto failure = [](const char* init, const QStringList& drivers) {
    const auto result = translateDataLink(properties(init), drivers);
    return std::holds_alternative<TranslationFailure>(result) ? std::get<TranslationFailure>(result)
                                                              : TranslationFailure{Kind::NoSqlServerDriver, q("ok?")};
  };
  EXPECT_EQ(failure("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.mdb", FreeTds),
            (TranslationFailure{Kind::UnsupportedProvider, q("Microsoft.Jet.OLEDB.4.0")}));
  EXPECT_EQ(failure("Provider=SQLOLEDB.1;Data Source=s", QStringList{q("PostgreSQL Unicode")}),
            (TranslationFailure{Kind::NoSqlServerDriver, {}}));
  EXPECT_EQ(failure("Provider=SQLOLEDB.1;User ID=sa;Password=\"a};b\"", FreeTds),
            (TranslationFailure{Kind::Unrepresentable, q("PWD")}));
}

TEST(Providers, SqlServerFamilyWithAnyVersionAndCase) {
  for (const char* name : {"SQLOLEDB", "SQLOLEDB.1", "sqlncli11.1", "SQLNCLI10", "MSOLEDBSQL", "MSOLEDBSQL19.1"}) {
    EXPECT_TRUE(isSqlServerProvider(q(name))) << name;
  }
  for (const char* name : {"", "MSDASQL.1", "Microsoft.ACE.OLEDB.12.0", "SQLOLEDBX", "OraOLEDB.Oracle"}) {
    EXPECT_FALSE(isSqlServerProvider(q(name))) << name;
  }
}

TEST(PasswordPrompt, OnlyForANamedLoginWithoutPassword) {
  EXPECT_TRUE(needsPasswordPrompt(properties("Provider=SQLOLEDB.1;User ID=sa;Data Source=s")));
  EXPECT_FALSE(needsPasswordPrompt(properties("Provider=SQLOLEDB.1;User ID=sa;Password=;Data Source=s")));
  EXPECT_FALSE(needsPasswordPrompt(properties("Provider=SQLOLEDB.1;User ID=\"\";Data Source=s")));
  EXPECT_FALSE(needsPasswordPrompt(properties("Provider=SQLNCLI11;Integrated Security=SSPI;User ID=sa")));
  EXPECT_FALSE(needsPasswordPrompt(properties("Provider=MSDASQL.1;User ID=sa")));
}

}  // namespace
