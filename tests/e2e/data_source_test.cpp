// The window's listing on the data links users write: a default instance on 127.0.0.1:1433 named without a port,
// and a named instance whose port the SQL Server Browser on UDP 1434 gives. Each test runs in a network namespace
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

struct FormCase : testsupport::NamedCase {
  const char* dataSource;
  bool named;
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
    browser = std::make_unique<StandinBrowser>(BrowserOptions{{"SALES=" + std::to_string(namedInstance->port())}});
    // The fixture's own client has logged in to the default instance.
    defaultLoginsBefore = server->journalCount("login");
  }

  size_t defaultLoginsBefore = 0;

  std::unique_ptr<StandinServer> namedInstance;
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
  EXPECT_EQ(server->journalCount("login") - defaultLoginsBefore, GetParam().named ? 0u : 1u);
  EXPECT_EQ(namedInstance->journalCount("login"), GetParam().named ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowDataSources,
                         testing::Values(FormCase{"local", "(local)", false}, FormCase{"dot", ".", false},
                                         FormCase{"localhost", "localhost", false},
                                         FormCase{"address", "127.0.0.1", false},
                                         FormCase{"namedInstance", "(local)\\SALES", true}),
                         testsupport::caseName);

}  // namespace
