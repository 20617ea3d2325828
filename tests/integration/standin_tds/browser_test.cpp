// standin-browser with FreeTDS as the client, each test in a network namespace of its own (UDP 1434 is one per
// address): tsql finds a named instance's port through it from freetds.conf's "instance =" and lists the
// instances (tsql -L); the browser answers only what parses, stays silent for an instance it does not have, and
// stops on SIGTERM.

#include "odbc_client.h"
#include "standin_browser.h"
#include "standin_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using testsupport::BrowserOptions;
using testsupport::OdbcClient;
using testsupport::StandinBrowser;
using testsupport::StandinOptions;
using testsupport::StandinServer;
using Bytes = std::vector<uint8_t>;

std::string output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string answerText(const std::optional<Bytes>& answer) {
  return answer && answer->size() >= 3 ? std::string(answer->begin() + 3, answer->end()) : std::string();
}

StandinOptions named(const std::string& instance) {
  StandinOptions options;
  options.extraArguments = {"--instance", instance};
  return options;
}

// A named instance and the browser that gives its port.
class NamedInstance : public testing::Test {
 protected:
  StandinServer server{named("SQLEXPRESS")};
  StandinBrowser browser{BrowserOptions{{"SQLEXPRESS=" + std::to_string(server.port()), "REPORTS=1"}}};

  // tsql through a freetds.conf section that names the instance and no port, as a user would write one.
  std::string tsql(const std::string& instance, const std::string& query) {
    const auto conf = server.stateDir() / "freetds.conf";
    std::ofstream(conf) << "[named]\n\thost = 127.0.0.1\n\tinstance = " << instance << "\n\ttds version = 7.4\n";
    const auto script = server.stateDir() / "script.sql";
    std::ofstream(script) << query << "\ngo\n";
    return output("FREETDSCONF='" + conf.string() + "' timeout 30 tsql -S named -U sa -P '" + server.saPassword() +
                  "' < '" + script.string() + "'");
  }
};

}  // namespace

TEST_F(NamedInstance, TsqlFindsItsPortThroughTheBrowserAndItSaysWhichInstanceItIs) {
  const std::string out =
      tsql("sqlexpress", "select @@SERVERNAME + '|' + cast(SERVERPROPERTY('InstanceName') as varchar(20)) + '|' + "
                         "cast(SERVERPROPERTY('ServerName') as varchar(40))");
  EXPECT_NE(out.find("STANDIN\\SQLEXPRESS|SQLEXPRESS|STANDIN\\SQLEXPRESS"), std::string::npos) << out;
}

TEST_F(NamedInstance, TsqlListsEveryInstanceWithTheServersOwnVersion) {
  OdbcClient client(server.odbcConnectionString());
  const std::string version = client.scalar("select SERVERPROPERTY('ProductVersion')");
  const std::string out = output("timeout 30 tsql -L -H 127.0.0.1");
  const std::string express = "     ServerName DB01\n   InstanceName SQLEXPRESS\n    IsClustered No\n        Version " +
                              version + "\n            tcp " + std::to_string(server.port()) + "\n";
  EXPECT_NE(out.find(express), std::string::npos) << out;
  EXPECT_NE(out.find("   InstanceName REPORTS\n    IsClustered No\n        Version " + version + "\n            tcp 1\n"),
            std::string::npos)
      << out;
}

TEST_F(NamedInstance, AnswersOnlyRequestsThatParseAndGoesOnAfterTheOthers) {
  const std::string express = "ServerName;DB01;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;" +
                              std::to_string(server.port()) + ";;";
  for (const std::string& bad : {std::string(), std::string("\x01"), std::string("\x04SQLEXPRESS"),
                                 "\x04" + std::string(40, 'A') + std::string(1, '\0'), std::string(600, '\x03')}) {
    EXPECT_FALSE(testsupport::askBrowser("127.0.0.1", bytes(bad), std::chrono::milliseconds(300)))
        << bad.size() << " bytes";
  }
  EXPECT_FALSE(testsupport::askBrowser("127.0.0.1", bytes(std::string("\x04NOSUCH\x00", 8)),
                                       std::chrono::milliseconds(300)));
  const auto one = testsupport::askBrowser("127.0.0.1", bytes(std::string("\x04sqlexpress\x00", 12)));
  ASSERT_TRUE(one);
  EXPECT_EQ((*one)[0], 0x05);
  EXPECT_EQ(answerText(one), express);
  EXPECT_EQ(answerText(testsupport::askBrowser("127.0.0.1", bytes("\x02"))).find(express), 0u);
  EXPECT_EQ(browser.stop(), 0);
}

TEST(Browser, RefusesAnAddressAnotherBrowserHoldsAndStopsOnSigterm) {
  StandinBrowser first(BrowserOptions{{"A=1"}, "0.0.0.0"});
  EXPECT_THROW(StandinBrowser(BrowserOptions{{"B=2"}}), std::runtime_error);
  EXPECT_EQ(first.stop(), 0);
}

TEST(DefaultInstance, HasNoInstanceName) {
  StandinServer server;
  OdbcClient client(server.odbcConnectionString());
  EXPECT_EQ(client.scalar("select isnull(cast(SERVERPROPERTY('InstanceName') as varchar(20)), 'NULL')"), "NULL");
  EXPECT_EQ(client.scalar("select @@SERVERNAME"), "STANDIN");
}
