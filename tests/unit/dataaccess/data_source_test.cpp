// Every form of Data Source that SQL Server's providers take, as each driver is given it: FreeTDS the host (with
// the instance) and the port apart, Microsoft's drivers the provider's own form. The default instance is given its
// port, 1433, since FreeTDS connects nowhere without one; a named instance without a port is left to the browser.

#include "dataaccess/odbc_translation.h"

#include "named_case.h"
#include "printers.h"
#include "utf8_literal.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using namespace dataaccess;

struct DataSourceCase : testsupport::NamedCase {
  const char* dataSource;
  const char* freeTds;    // Server and Port as the FreeTDS string holds them
  const char* microsoft;  // the Server value of Microsoft's drivers
};

std::u16string served(const char* dataSource, const char* driver) {
  const auto init = parseInitString(q((std::string("Provider=SQLOLEDB.1;Data Source=\"") + dataSource + '"').c_str()));
  const auto result = translateDataLink(init.value_or(InitProperties{}), {q(driver)});
  if (const auto* failure = std::get_if<TranslationFailure>(&result)) return u"refused: " + failure->detail;
  return std::get<OdbcConnectTarget>(result).connectionString;
}

class DataSourceForms : public testing::TestWithParam<DataSourceCase> {};

TEST_P(DataSourceForms, ReachTheServerTheProvidersReach) {
  EXPECT_EQ(served(GetParam().dataSource, "FreeTDS"),
            q((std::string("Driver={FreeTDS};") + GetParam().freeTds + "TDS_Version=7.4;Encryption=require;").c_str()));
  EXPECT_EQ(served(GetParam().dataSource, "ODBC Driver 18 for SQL Server"),
            q((std::string("Driver={ODBC Driver 18 for SQL Server};Server={") + GetParam().microsoft + "};Encrypt=no;")
                  .c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DataSourceForms,
    testing::Values(
        DataSourceCase{"name", "SQL01", "Server={SQL01};Port={1433};", "SQL01,1433"},
        DataSourceCase{"nameAndPort", "SQL01,14330", "Server={SQL01};Port={14330};", "SQL01,14330"},
        DataSourceCase{"instance", "SQL01\\SALES", "Server={SQL01\\SALES};", "SQL01\\SALES"},
        DataSourceCase{"instanceAndPort", "SQL01\\SALES,1500", "Server={SQL01\\SALES};Port={1500};", "SQL01\\SALES,1500"},
        DataSourceCase{"tcpName", "tcp:SQL01", "Server={SQL01};Port={1433};", "SQL01,1433"},
        DataSourceCase{"tcpInUpperCaseWithBlanks", " TCP: SQL01 , 1500 ", "Server={SQL01};Port={1500};", "SQL01,1500"},
        DataSourceCase{"tcpInstance", "tcp:SQL01\\SALES", "Server={SQL01\\SALES};", "SQL01\\SALES"},
        DataSourceCase{"local", "(local)", "Server={localhost};Port={1433};", "localhost,1433"},
        DataSourceCase{"localInstance", "(LOCAL)\\SALES", "Server={localhost\\SALES};", "localhost\\SALES"},
        DataSourceCase{"dot", ".", "Server={localhost};Port={1433};", "localhost,1433"},
        DataSourceCase{"dotAndPort", ".,1500", "Server={localhost};Port={1500};", "localhost,1500"},
        DataSourceCase{"localhost", "localhost", "Server={localhost};Port={1433};", "localhost,1433"},
        DataSourceCase{"none", "", "Server={localhost};Port={1433};", "localhost,1433"},
        DataSourceCase{"fullyQualified", "sql01.corp.example.com", "Server={sql01.corp.example.com};Port={1433};",
                       "sql01.corp.example.com,1433"},
        DataSourceCase{"ipv4", "10.0.0.5", "Server={10.0.0.5};Port={1433};", "10.0.0.5,1433"},
        DataSourceCase{"ipv4AndPort", "tcp:10.0.0.5,14330", "Server={10.0.0.5};Port={14330};", "10.0.0.5,14330"},
        DataSourceCase{"ipv6", "::1", "Server={::1};Port={1433};", "::1,1433"},
        DataSourceCase{"ipv6AndPort", "fe80::1:2,1500", "Server={fe80::1:2};Port={1500};", "fe80::1:2,1500"},
        DataSourceCase{"ipv6Instance", "::1\\SALES", "Server={::1\\SALES};", "::1\\SALES"},
        DataSourceCase{"ipv6InBrackets", "[::1]", "Server={::1};Port={1433};", "::1,1433"},
        DataSourceCase{"ipv6InBracketsAndPort", "tcp:[::1],1500", "Server={::1};Port={1500};", "::1,1500"}),
    testsupport::caseName);

// The other protocols' forms are refused, whichever driver is registered, with the data source as written.
TEST(DataSourceOfAnotherProtocol, IsRefused) {
  for (const char* dataSource :
       {"np:\\\\SQL01\\pipe\\sql\\query", "NP:SQL01", "lpc:SQL01", "Lpc:(local)", "(localdb)\\MSSQLLocalDB",
        "(LocalDB)\\v11.0"}) {
    for (const char* driver : {"FreeTDS", "ODBC Driver 18 for SQL Server"}) {
      EXPECT_EQ(served(dataSource, driver), u"refused: " + q(dataSource)) << dataSource << " through " << driver;
    }
  }
}

// A named instance without a port is the one whose port the browser is asked for; every other form has its port.
TEST(DataSourceOfANamedInstance, HasThePortTheBrowserGives) {
  EXPECT_EQ(std::get<ServerAddress>(parseDataSource(u"tcp:[fe80::1]\\SALES")),
            (ServerAddress{u"fe80::1", u"SALES", {}}));
  EXPECT_EQ(std::get<ServerAddress>(parseDataSource(u"SQL01")), (ServerAddress{u"SQL01", {}, u"1433"}));
}

}  // namespace
