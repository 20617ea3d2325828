#include "dataaccess/odbc_translation.h"

#include "named_case.h"
#include "printers.h"

#include "text/strings.h"
#include "text/unicode.h"
#include "utf8_literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace {

using namespace dataaccess;

InitProperties properties(const char* init) {
  auto parsed = parseInitString(q(init));
  if (!parsed) ADD_FAILURE() << "fixture does not parse: " << init;
  return parsed.value_or(InitProperties{});
}

const std::vector<std::u16string> FreeTds{q("PostgreSQL Unicode"), q("FreeTDS")};
const std::vector<std::u16string> Microsoft{q("FreeTDS"), q("ODBC Driver 17 for SQL Server"), q("ODBC Driver 18 for SQL Server")};

// What the driver is given: the connection string and, for FreeTDS asked to encrypt, the address and whether the
// certificate is checked (then the server is named by a freetds.conf section written when connecting).
struct Served {
  const char* connectionString;
  std::optional<FreeTdsEncryption> encryption = std::nullopt;
  int loginTimeout = 15;
};

using Kind = TranslationFailure::Kind;

struct TranslationCase : testsupport::NamedCase {
  std::string init;
  std::vector<std::u16string> drivers;
  std::variant<Served, TranslationFailure> expected;
};

FreeTdsEncryption required(const char* host, const char* port = "", const char* instance = "") {
  return {{q(host), q(instance), q(port)}, false};
}
FreeTdsEncryption checked(const char* host, const char* port = "", const char* instance = "") {
  return {{q(host), q(instance), q(port)}, true};
}
TranslationFailure failure(Kind kind, const char* detail = "") { return {kind, q(detail)}; }

class Translation : public testing::TestWithParam<TranslationCase> {};

TEST_P(Translation, GivesTheDriverWhatTheDataLinkSays) {
  const auto result = translateDataLink(properties(GetParam().init.c_str()), GetParam().drivers);
  if (const auto* served = std::get_if<Served>(&GetParam().expected)) {
    ASSERT_TRUE(std::holds_alternative<OdbcConnectTarget>(result)) << testing::PrintToString(result);
    const auto& target = std::get<OdbcConnectTarget>(result);
    EXPECT_EQ(target.connectionString, q(served->connectionString));
    EXPECT_EQ(target.encryption, served->encryption);
    EXPECT_EQ(target.loginTimeoutSeconds, served->loginTimeout);
  } else {
    ASSERT_TRUE(std::holds_alternative<TranslationFailure>(result))
        << testing::PrintToString(result);
    const auto& expected = std::get<TranslationFailure>(GetParam().expected);
    EXPECT_EQ(std::get<TranslationFailure>(result).kind, expected.kind);
    EXPECT_EQ(std::get<TranslationFailure>(result).detail, expected.detail);
  }
}

// Messages name the server as the user wrote it in the data link, not as the driver is given it.
TEST(TranslationForMessages, KeepsTheDataSourceAsWritten) {
  for (const char* dataSource : {"tcp:srv.example.org, 1433", "HOST\\SQLEXPRESS,1500", "(local)"}) {
    const auto result =
        translateDataLink(properties((std::string("Provider=SQLOLEDB;Data Source=") + dataSource).c_str()), FreeTds);
    ASSERT_TRUE(std::holds_alternative<OdbcConnectTarget>(result));
    EXPECT_EQ(std::get<OdbcConnectTarget>(result).server, text::fromUtf8(dataSource));
  }
  const auto unnamed = translateDataLink(properties("Provider=SQLOLEDB;User ID=sa"), FreeTds);
  EXPECT_EQ(std::get<OdbcConnectTarget>(unnamed).server, u"(local)");
}

// A named instance without a port is the one whose port the driver asks the SQL Server Browser for; a port given
// wins, as it does in the driver.
TEST(TranslationForMessages, NamesTheInstanceTheBrowserIsAskedFor) {
  const auto browsed = [](const char* dataSource, const std::vector<std::u16string>& drivers) {
    const auto result =
        translateDataLink(properties((std::string("Provider=SQLOLEDB;Data Source=") + dataSource).c_str()), drivers);
    return std::get<OdbcConnectTarget>(result).browsedInstance;
  };
  EXPECT_EQ(browsed("db01\\SQLEXPRESS", FreeTds), (ServerAddress{q("db01"), q("SQLEXPRESS"), {}}));
  EXPECT_EQ(browsed(".\\SQLEXPRESS", Microsoft), (ServerAddress{q("localhost"), q("SQLEXPRESS"), {}}));
  EXPECT_EQ(browsed("db01\\SQLEXPRESS,1500", FreeTds), std::nullopt);
  EXPECT_EQ(browsed("db01", FreeTds), std::nullopt);
}

// A Windows login's failure is looked into with Kerberos, for the server the data link names.
TEST(TranslationForKerberos, AWindowsLoginCarriesItsServerAndASqlLoginNone) {
  for (const std::vector<std::u16string>& drivers : {FreeTds, Microsoft}) {
    const auto windows = translateDataLink(properties("Provider=SQLNCLI11;Integrated Security=SSPI;User ID=sa;"
                                                      "Data Source=sql01.quorvel.test\\INST,1500"),
                                           drivers);
    EXPECT_EQ(std::get<OdbcConnectTarget>(windows).windowsLogin,
              (ServerAddress{q("sql01.quorvel.test"), q("INST"), q("1500")}));
    const auto sql = translateDataLink(properties("Provider=SQLNCLI11;User ID=sa;Password=pw;Data Source=s"), drivers);
    EXPECT_EQ(std::get<OdbcConnectTarget>(sql).windowsLogin, std::nullopt);
  }
}

// The values a provider takes are named to the user, so they are part of what the translation says.
TEST(TranslationFailures, AnUnknownEncryptionValueNamesWhatTheProviderTakes) {
  const auto older = translateDataLink(properties("Provider=MSOLEDBSQL;Use Encryption for Data=Mandatory"), FreeTds);
  EXPECT_EQ(std::get<TranslationFailure>(older),
            (TranslationFailure{Kind::UnknownValue, q("Use Encryption for Data"), q("Mandatory"),
                                {q("True"), q("False")}}));
  const auto newer = translateDataLink(properties("Provider=MSOLEDBSQL19.1;Use Encryption for Data=sometimes"), Microsoft);
  EXPECT_EQ(std::get<TranslationFailure>(newer).accepted,
            (std::vector<std::u16string>{q("Optional"), q("Mandatory"), q("Strict"), q("No"), q("Yes"), q("False"), q("True")}));
}

const char* const Login = "User ID=sa;Password=pw;Data Source=srv,1500";

std::string with(const char* provider, const char* more = "") {
  return std::string("Provider=") + provider + ';' + Login + (*more ? ";" : "") + more;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Translation,
    testing::Values(
        // Where the server is and how to log in.
        TranslationCase{"sqlLogin",
             "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=db;"
             "Data Source=srv",
             FreeTds,
             Served{"Driver={FreeTDS};Server={srv};Port={1433};TDS_Version=7.4;Database={db};UID={sa};PWD={pw};Encryption=require;",
                    required("srv", "1433")}},
        TranslationCase{"emptyPasswordIsAPasswordToo", "Provider=SQLNCLI11;Data Source=10.0.0.5,14330;User ID=sa;Password=",
             FreeTds,
             Served{"Driver={FreeTDS};Server={10.0.0.5};Port={14330};TDS_Version=7.4;UID={sa};PWD={};Encryption=require;",
                    required("10.0.0.5", "14330")}},
        TranslationCase{"tcpPrefixNoLogin", "Provider=MSOLEDBSQL;Data Source=tcp:srv.example.org, 1433;Connect Timeout=3",
             FreeTds, Served{"Driver={FreeTDS};Server={srv.example.org};Port={1433};TDS_Version=7.4;Encryption=require;",
                             required("srv.example.org", "1433"), 3}},
        TranslationCase{"instance", "Provider=SQLOLEDB;Data Source=HOST\\SQLEXPRESS", FreeTds,
             Served{"Driver={FreeTDS};Server={HOST\\SQLEXPRESS};TDS_Version=7.4;Encryption=require;",
                    required("HOST", "", "SQLEXPRESS")}},
        TranslationCase{"instanceAndPort", "Provider=SQLOLEDB;Data Source=HOST\\SQLEXPRESS,1500", FreeTds,
             Served{"Driver={FreeTDS};Server={HOST\\SQLEXPRESS};Port={1500};TDS_Version=7.4;Encryption=require;",
                    required("HOST", "1500", "SQLEXPRESS")}},
        TranslationCase{"dot", "Provider=SQLOLEDB;Data Source=.", FreeTds,
             Served{"Driver={FreeTDS};Server={localhost};Port={1433};TDS_Version=7.4;Encryption=require;",
                    required("localhost", "1433")}},
        TranslationCase{"localWithInstance", "Provider=SQLOLEDB;Data Source=(LOCAL)\\SQL2019", FreeTds,
             Served{"Driver={FreeTDS};Server={localhost\\SQL2019};TDS_Version=7.4;Encryption=require;",
                    required("localhost", "", "SQL2019")}},
        TranslationCase{"noDataSource", "Provider=SQLOLEDB", FreeTds,
             Served{"Driver={FreeTDS};Server={localhost};Port={1433};TDS_Version=7.4;Encryption=require;",
                    required("localhost", "1433")}},
        // A Windows login asks for encryption as a SQL login does: its Kerberos ticket and its batches are as much
        // worth hiding as a password.
        TranslationCase{"integratedSecurityIgnoresUser",
             "Provider=SQLNCLI11.1;Integrated Security=SSPI;Persist Security Info=False;User ID=\"\";"
             "Initial Catalog=db;Data Source=HOST\\INSTANCE;Initial File Name=\"\";Server SPN=\"\"",
             FreeTds,
             Served{"Driver={FreeTDS};Server={HOST\\INSTANCE};TDS_Version=7.4;Database={db};Trusted_Connection=Yes;"
                    "Encryption=require;",
                    required("HOST", "", "INSTANCE")}},
        // A value with a "}" goes bare, which the driver manager and FreeTDS both read to the next ";".
        TranslationCase{"bracesAndSemicolons", "Provider=SQLOLEDB;User ID=\"a;b\";Password=\"}p{w}\"", FreeTds,
             Served{"Driver={FreeTDS};Server={localhost};Port={1433};TDS_Version=7.4;UID={a;b};PWD=}p{w};Encryption=require;",
                    required("localhost", "1433")}},
        TranslationCase{"blanksOfPasswordKept", "Provider=SQLOLEDB;User ID=sa;Password=\" pw \"", FreeTds,
             Served{"Driver={FreeTDS};Server={localhost};Port={1433};TDS_Version=7.4;UID={sa};PWD={ pw };Encryption=require;",
                    required("localhost", "1433")}},
        TranslationCase{"passwordWithClosingBraceAndSemicolon", "Provider=SQLOLEDB.1;User ID=sa;Password=\"a};b\"", FreeTds,
             failure(Kind::Unrepresentable, "Password")},
        TranslationCase{"userWithClosingBraceAndSemicolon", "Provider=SQLOLEDB.1;User ID=\"sa};DRIVER={x}\"", FreeTds,
             failure(Kind::Unrepresentable, "User ID")},
        TranslationCase{"catalogReadAsClosingBraceByTheManager",
             "Provider=SQLOLEDB.1;Initial Catalog=\"db\u017d;DRIVER={x}\"", Microsoft,
             failure(Kind::Unrepresentable, "Initial Catalog")},
        TranslationCase{"badTimeoutIsDefault", "Provider=SQLOLEDB;Connect Timeout=soon", FreeTds,
             Served{"Driver={FreeTDS};Server={localhost};Port={1433};TDS_Version=7.4;Encryption=require;",
                    required("localhost", "1433")}},

        // Each provider's default for "Use Encryption for Data": through FreeTDS the older ones encrypt every login
        // without checking the certificate, MSOLEDBSQL19 encrypts and checks it.
        TranslationCase{"sqloledbDefault", with("SQLOLEDB.1"), FreeTds,
             Served{"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;UID={sa};PWD={pw};Encryption=require;",
                    required("srv", "1500")}},
        TranslationCase{"msoledbsql18Default", with("MSOLEDBSQL18.1"), FreeTds,
             Served{"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;UID={sa};PWD={pw};Encryption=require;",
                    required("srv", "1500")}},
        TranslationCase{"msoledbsql19Default", with("MSOLEDBSQL19"), FreeTds,
             Served{"Driver={FreeTDS};UID={sa};PWD={pw};", checked("srv", "1500")}},
        TranslationCase{"msoledbsql19DefaultWindowsLogin", "Provider=MSOLEDBSQL19.1;Integrated Security=SSPI;Data Source=h\\INST",
             FreeTds, Served{"Driver={FreeTDS};Trusted_Connection=Yes;", checked("h", "", "INST")}},
        TranslationCase{"windowsLoginOptional", "Provider=SQLNCLI11;Integrated Security=SSPI;Use Encryption for Data=no",
             FreeTds, Served{"Driver={FreeTDS};Server={localhost};Port={1433};TDS_Version=7.4;Trusted_Connection=Yes;"
                             "Encryption=require;",
                             required("localhost", "1433")}},

        // Each value of the keyword, without regard to case.
        TranslationCase{"olderYes", with("SQLOLEDB", "Use Encryption for Data=yes"), FreeTds,
             Served{"Driver={FreeTDS};UID={sa};PWD={pw};", checked("srv", "1500")}},
        TranslationCase{"olderTrueWithoutLogin", "Provider=SQLOLEDB;Data Source=s;Use Encryption for Data=TRUE", FreeTds,
             Served{"Driver={FreeTDS};", checked("s", "1433")}},
        TranslationCase{"olderFalse", with("MSOLEDBSQL", "Use Encryption for Data=False"), FreeTds,
             Served{"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;UID={sa};PWD={pw};Encryption=require;",
                    required("srv", "1500")}},
        TranslationCase{"olderKnowsNoMandatory", with("SQLNCLI11", "Use Encryption for Data=Mandatory"), FreeTds,
             failure(Kind::UnknownValue, "Use Encryption for Data")},
        TranslationCase{"olderKnowsNoStrict", with("SQLOLEDB", "Use Encryption for Data=Strict"), FreeTds,
             failure(Kind::UnknownValue, "Use Encryption for Data")},
        TranslationCase{"newerOptional", with("MSOLEDBSQL19", "Use Encryption for Data=optional"), FreeTds,
             Served{"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;UID={sa};PWD={pw};Encryption=require;",
                    required("srv", "1500")}},
        TranslationCase{"newerNo", with("MSOLEDBSQL19", "Use Encryption for Data=No"), FreeTds,
             Served{"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;UID={sa};PWD={pw};Encryption=require;",
                    required("srv", "1500")}},
        TranslationCase{"newerMandatory", with("MSOLEDBSQL19", "Use Encryption for Data=mAnDaToRy"), FreeTds,
             Served{"Driver={FreeTDS};UID={sa};PWD={pw};", checked("srv", "1500")}},
        TranslationCase{"newerTrue", with("MSOLEDBSQL19", "Use Encryption for Data=true"), FreeTds,
             Served{"Driver={FreeTDS};UID={sa};PWD={pw};", checked("srv", "1500")}},
        TranslationCase{"newerStrict", with("MSOLEDBSQL19", "Use Encryption for Data=Strict"), FreeTds,
             failure(Kind::StrictUnavailable)},
        TranslationCase{"newerUnknown", with("MSOLEDBSQL19", "Use Encryption for Data=always"), FreeTds,
             failure(Kind::UnknownValue, "Use Encryption for Data")},

        // Trust Server Certificate: encrypted, any certificate, no section needed.
        TranslationCase{"trustedCertificate", with("MSOLEDBSQL19", "Trust Server Certificate=True"), FreeTds,
             Served{"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;UID={sa};PWD={pw};Encryption=require;",
                    required("srv", "1500")}},
        // Host Name In Certificate: FreeTDS can check only the host it connects to.
        TranslationCase{"hostNameInCertificateIsTheHost", with("MSOLEDBSQL19", "Host Name In Certificate=SRV"), FreeTds,
             Served{"Driver={FreeTDS};UID={sa};PWD={pw};", checked("srv", "1500")}},
        TranslationCase{"hostNameInCertificateIsAnother", with("MSOLEDBSQL19", "Host Name In Certificate=db.example"),
             FreeTds, failure(Kind::UncheckableHostName, "db.example")},
        TranslationCase{"hostNameInCertificateWithTrust",
             with("MSOLEDBSQL19", "Host Name In Certificate=db.example;Trust Server Certificate=yes"), FreeTds,
             Served{"Driver={FreeTDS};Server={srv};Port={1500};TDS_Version=7.4;UID={sa};PWD={pw};Encryption=require;",
                    required("srv", "1500")}},
        // What goes into the section must read back as written.
        TranslationCase{"hostWithLineBreak", "Provider=MSOLEDBSQL19;Data Source=\"srv\nport = 1\"", FreeTds,
             failure(Kind::UnwritableServerName)},
        TranslationCase{"instanceWithCommentSign", "Provider=MSOLEDBSQL19;Data Source=srv\\a#b", FreeTds,
             failure(Kind::UnwritableServerName)},
        TranslationCase{"portNotANumber", "Provider=MSOLEDBSQL19;Data Source=srv,14 33", FreeTds,
             failure(Kind::UnwritableServerName)},
        TranslationCase{"lineBreakNotWrittenIsNotRefused", "Provider=SQLOLEDB;Data Source=\"srv\nx\"", FreeTds,
             Served{"Driver={FreeTDS};Server={srv\nx};Port={1433};TDS_Version=7.4;Encryption=require;",
                    required("srv\nx", "1433")}},

        // Microsoft's drivers take the keywords as they are; a password never goes unencrypted.
        TranslationCase{"microsoftDriverPreferred",
             "Provider=SQLOLEDB.1;Data Source=tcp:HOST\\INST,1500;User ID=sa;Password=p}w;Use Encryption for Data=False",
             Microsoft,
             Served{"Driver={ODBC Driver 18 for SQL Server};Server={HOST\\INST,1500};UID={sa};PWD={p}}w};Encrypt=yes;"
                    "TrustServerCertificate=yes;"}},
        // A Windows login's ticket is as much worth hiding as a password.
        TranslationCase{"microsoftWindowsLoginOptional", "Provider=SQLNCLI11;Integrated Security=SSPI;Data Source=s",
             std::vector<std::u16string>{q("ODBC Driver 17 for SQL Server")},
             Served{"Driver={ODBC Driver 17 for SQL Server};Server={s,1433};Trusted_Connection=Yes;Encrypt=yes;"
                    "TrustServerCertificate=yes;"}},
        TranslationCase{"microsoftTrust",
             "Provider=MSOLEDBSQL19;Data Source=s;Use Encryption for Data=Mandatory;Trust Server Certificate=True",
             std::vector<std::u16string>{q("ODBC Driver 17 for SQL Server")},
             Served{"Driver={ODBC Driver 17 for SQL Server};Server={s,1433};Encrypt=yes;TrustServerCertificate=yes;"}},
        TranslationCase{"microsoftStrictAndHostName",
             "Provider=MSOLEDBSQL19;Data Source=s;Use Encryption for Data=Strict;Host Name In Certificate=db.example",
             Microsoft,
             Served{"Driver={ODBC Driver 18 for SQL Server};Server={s,1433};Encrypt=strict;HostnameInCertificate={db.example};"}},

        // No driver, another provider, the ODBC bridge.
        TranslationCase{"noSqlServerDriver", "Provider=SQLOLEDB.1;Data Source=s", std::vector<std::u16string>{q("PostgreSQL Unicode")},
             failure(Kind::NoSqlServerDriver)},
        TranslationCase{"otherProvider", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.mdb", FreeTds,
             failure(Kind::UnsupportedProvider, "Microsoft.Jet.OLEDB.4.0")},
        TranslationCase{"odbcBridge", "Provider=MSDASQL.1;Extended Properties=\"DRIVER={FreeTDS};SERVER=s;PORT=1\";User ID=u",
             FreeTds, Served{"DRIVER={FreeTDS};SERVER=s;PORT=1;UID={u};"}},
        TranslationCase{"odbcBridgeValuesForAnyDriver",
             "Provider=MSDASQL.1;Data Source=MQIS;User ID=\"u;DSN=x\";Password=\"p}w\"", FreeTds,
             failure(Kind::Unrepresentable, "Password")},
        TranslationCase{"odbcBridgeDsnInAscii", "Provider=MSDASQL.1;Data Source=\"M\u0145\"", FreeTds,
             failure(Kind::Unrepresentable, "Data Source")},
        TranslationCase{"odbcBridgeDsn", "Provider=MSDASQL.1;Data Source=MQIS;Connect Timeout=7", std::vector<std::u16string>{},
             Served{"DSN={MQIS};", {}, 7}}),
    testsupport::caseName);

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

// A refusal says which character stands in the way, so the user knows what to change, but tells nothing of a
// password.
TEST(TranslationFailures, ARefusedValueNamesItsCharacterExceptInAPassword) {
  const auto catalog = translateDataLink(properties("Provider=SQLOLEDB;Initial Catalog=\"a};b\""), FreeTds);
  EXPECT_EQ(std::get<TranslationFailure>(catalog), (TranslationFailure{Kind::Unrepresentable, q("Initial Catalog"), q("}")}));
  const auto password = translateDataLink(properties("Provider=SQLOLEDB;User ID=sa;Password=\"a};b\""), FreeTds);
  EXPECT_EQ(std::get<TranslationFailure>(password), (TranslationFailure{Kind::Unrepresentable, q("Password"), {}}));
}
