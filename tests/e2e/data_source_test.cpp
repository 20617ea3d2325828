// The window's listing on the data links users write: default instances on 127.0.0.1:1433 and [::1]:1433 named
// without a port, and a named instance whose port the SQL Server Browser on UDP 1434 gives. Each test runs in a network namespace
// of its own (tests/support/in_network_namespace.sh), where both ports are free.

#include "named_case.h"
#include "road_fixture.h"
#include "standin_browser.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::BrowserOptions;
using testsupport::StandinBrowser;
using testsupport::StandinOptions;
using testsupport::StandinServer;

enum class Reaches { Default, Named, Ipv6 };

struct FormCase : testsupport::NamedCase {
  const char* dataSource;
  Reaches reaches;
};

class WindowDataSources : public RoadTest, public testing::WithParamInterface<FormCase> {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    StandinOptions onDefaultPort;
    onDefaultPort.extraArguments = {"--port", "1433"};
    startServer(onDefaultPort);
    StandinOptions instance;
    instance.extraArguments = {"--instance", "SALES"};
    namedInstance = std::make_unique<StandinServer>(instance);
    StandinOptions ipv6;
    ipv6.extraArguments = {"--listen", "::1", "--port", "1433"};
    ipv6Instance = std::make_unique<StandinServer>(ipv6);
    browser = std::make_unique<StandinBrowser>(BrowserOptions{{"SALES=" + std::to_string(namedInstance->port())}});
    // The fixture's own client has logged in to the default instance.
    defaultLoginsBefore = server->journalCount("login");
  }

  size_t defaultLoginsBefore = 0;

  std::unique_ptr<StandinServer> namedInstance;
  std::unique_ptr<StandinServer> ipv6Instance;
  std::unique_ptr<StandinBrowser> browser;
};

TEST_P(WindowDataSources, ListsTheDatabasesOfTheInstanceTheFormNames) {
  ASSERT_EQ(server->port(), 1433);
  testsupport::writeDataLinkFile(dataLinkFile().toStdString(),
                                 "Provider=SQLOLEDB.1;Password=" + server->saPassword() +
                                     ";Persist Security Info=True;User ID=sa;Data Source=" + GetParam().dataSource);

  QTest::mouseClick(window->连接数据库, Qt::LeftButton);

  EXPECT_TRUE(fakes.errors.isEmpty()) << fakes.errors.join('\n').toStdString();
  EXPECT_EQ(listed(), (QStringList{"master", "model", "msdb", "tempdb"}));
  const Reaches reaches = GetParam().reaches;
  EXPECT_EQ(server->journalCount("login") - defaultLoginsBefore, reaches == Reaches::Default ? 1u : 0u);
  EXPECT_EQ(namedInstance->journalCount("login"), reaches == Reaches::Named ? 1u : 0u);
  EXPECT_EQ(ipv6Instance->journalCount("login"), reaches == Reaches::Ipv6 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowDataSources,
                         testing::Values(FormCase{"local", "(local)", Reaches::Default},
                                         FormCase{"dot", ".", Reaches::Default},
                                         FormCase{"localhost", "localhost", Reaches::Default},
                                         FormCase{"address", "127.0.0.1", Reaches::Default},
                                         FormCase{"namedInstance", "(local)\\SALES", Reaches::Named},
                                         FormCase{"ipv6", "::1", Reaches::Ipv6}),
                         testsupport::caseName);

}  // namespace
