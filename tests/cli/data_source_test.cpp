// quorvel-cli on the data links users write: a default instance on 127.0.0.1:1433 and another on [::1]:1433, each
// named by every form that reaches it, and a named instance on a port of its own that the SQL Server Browser on
// UDP 1434 gives. Each test runs in a network namespace of its own (tests/support/in_network_namespace.sh), where
// these ports are free.

#include "cli_process.h"
#include "data_link_file.h"
#include "named_case.h"
#include "standin_browser.h"
#include "standin_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

using clitest::CliResult;
using clitest::runCli;
using testing::HasSubstr;
using testsupport::BrowserOptions;
using testsupport::StandinBrowser;
using testsupport::StandinOptions;
using testsupport::StandinServer;

namespace {

StandinOptions options(std::vector<std::string> arguments) {
  StandinOptions options;
  options.extraArguments = std::move(arguments);
  return options;
}

enum class Reaches { Default, Named, Ipv6 };

struct FormCase : testsupport::NamedCase {
  const char* dataSource;
  Reaches reaches;
};

class DataSources : public testing::TestWithParam<FormCase> {
 protected:
  CliResult list(const std::string& dataSource, const std::string& more = {}) {
    const std::string link = dir.filePath(QStringLiteral("server.udl")).toStdString();
    testsupport::writeDataLinkFile(link, "Provider=SQLOLEDB.1;Password=" + defaultInstance.saPassword() +
                                             ";Persist Security Info=True;User ID=sa;Connect Timeout=5;Data Source=" +
                                             dataSource + more);
    return runCli({QStringLiteral("--data-link"), QString::fromStdString(link), QStringLiteral("list")});
  }

  QTemporaryDir dir;
  StandinServer defaultInstance{options({"--port", "1433"})};
  StandinServer namedInstance{options({"--instance", "SALES"})};
  StandinServer ipv6Instance{options({"--listen", "::1", "--port", "1433"})};
  StandinBrowser browser{BrowserOptions{{"SALES=" + std::to_string(namedInstance.port())}}};
};

TEST_P(DataSources, EachFormListsTheInstanceItNames) {
  ASSERT_EQ(defaultInstance.port(), 1433);
  ASSERT_EQ(ipv6Instance.port(), 1433);
  const CliResult result = list(GetParam().dataSource);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "master\nmodel\nmsdb\ntempdb\n");
  const Reaches reaches = GetParam().reaches;
  EXPECT_EQ(defaultInstance.journalCount("login"), reaches == Reaches::Default ? 1u : 0u);
  EXPECT_EQ(namedInstance.journalCount("login"), reaches == Reaches::Named ? 1u : 0u);
  EXPECT_EQ(ipv6Instance.journalCount("login"), reaches == Reaches::Ipv6 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DataSources,
    testing::Values(FormCase{"address", "127.0.0.1", Reaches::Default},
                    FormCase{"localhost", "localhost", Reaches::Default}, FormCase{"local", "(local)", Reaches::Default},
                    FormCase{"dot", ".", Reaches::Default}, FormCase{"tcpPrefix", "tcp:127.0.0.1", Reaches::Default},
                    FormCase{"portGiven", "127.0.0.1,1433", Reaches::Default},
                    FormCase{"tcpLocalAndPort", "TCP:(local),1433", Reaches::Default},
                    FormCase{"instance", "127.0.0.1\\SALES", Reaches::Named},
                    FormCase{"dotInstance", ".\\sales", Reaches::Named},
                    FormCase{"tcpLocalhostInstance", "tcp:localhost\\SALES", Reaches::Named},
                    FormCase{"ipv6", "::1", Reaches::Ipv6}, FormCase{"ipv6AndPort", "::1,1433", Reaches::Ipv6},
                    FormCase{"ipv6InBrackets", "[::1]", Reaches::Ipv6},
                    FormCase{"tcpIpv6InBracketsAndPort", "tcp:[::1],1433", Reaches::Ipv6}),
    testsupport::caseName);

// With the certificate to be checked, FreeTDS connects through a freetds.conf section of the connection's own,
// which names the port too: the stand-in is reached, and its self-signed certificate refused.
TEST_F(DataSources, ACheckedCertificateReachesTheDefaultInstanceThroughTheConnectionsOwnSection) {
  for (const char* dataSource : {"(local)", "[::1]"}) {
    const CliResult result = list(dataSource, ";Use Encryption for Data=True");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_THAT(result.err, HasSubstr(std::string("服务器“") + dataSource + "”的证书不受信任")) << result.err;
  }
}

// A named pipe, shared memory and LocalDB are refused before anything is sent, in words that say why.
TEST_F(DataSources, AnotherProtocolIsRefusedAsNotOverTcp) {
  for (const char* dataSource : {"np:\\\\127.0.0.1\\pipe\\sql\\query", "lpc:(local)", "(localdb)\\MSSQLLocalDB"}) {
    const CliResult result = list(dataSource);
    EXPECT_EQ(result.exitCode, 3) << dataSource;
    EXPECT_THAT(result.err, HasSubstr(std::string("“") + dataSource + "”")) << dataSource;
    EXPECT_THAT(result.err, HasSubstr("只能通过 TCP 连接 SQL Server")) << dataSource;
  }
  EXPECT_EQ(defaultInstance.journalCount("login") + namedInstance.journalCount("login") +
                ipv6Instance.journalCount("login"),
            0u);
}

}  // namespace
