// `quorvel-cli servers`: its command line and what it prints, with the finder played by the test.

#include "cli/servers_command.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

std::variant<cli::ServersCommand, cli::ParseEnd> parse(QStringList arguments) {
  return cli::parseServersCommand(QStringList{QStringLiteral("quorvel-cli"), QStringLiteral("servers")} + arguments);
}

std::chrono::milliseconds timeoutOf(const QStringList& arguments) {
  const auto parsed = parse(arguments);
  if (const auto* end = std::get_if<cli::ParseEnd>(&parsed)) {
    ADD_FAILURE() << end->text.toStdString();
    return {};
  }
  return std::get<cli::ServersCommand>(parsed).timeout;
}

}  // namespace

TEST(ServersCommand, IsServersFirstWithItsOptionsAfterIt) {
  EXPECT_TRUE(cli::isServersCommand({QStringLiteral("quorvel-cli"), QStringLiteral("servers")}));
  EXPECT_FALSE(cli::isServersCommand({QStringLiteral("quorvel-cli"), QStringLiteral("list")}));
  EXPECT_FALSE(cli::isServersCommand({QStringLiteral("quorvel-cli")}));

  EXPECT_EQ(timeoutOf({}), 2000ms);
  EXPECT_EQ(timeoutOf({QStringLiteral("--timeout"), QStringLiteral("0.5")}), 500ms);
  EXPECT_EQ(timeoutOf({QStringLiteral("--timeout=10")}), 10000ms);

  for (const QStringList& bad : {QStringList{QStringLiteral("--timeout"), QStringLiteral("0")},
                                 QStringList{QStringLiteral("--timeout"), QStringLiteral("-1")},
                                 QStringList{QStringLiteral("--timeout"), QStringLiteral("soon")},
                                 QStringList{QStringLiteral("--timeout"), QStringLiteral("inf")},
                                 QStringList{QStringLiteral("--timeout")}, QStringList{QStringLiteral("db01")},
                                 QStringList{QStringLiteral("--data-link"), QStringLiteral("x.udl")}}) {
    const auto parsed = parse(bad);
    ASSERT_TRUE(std::holds_alternative<cli::ParseEnd>(parsed)) << bad.join(u' ').toStdString();
    EXPECT_EQ(std::get<cli::ParseEnd>(parsed).exitCode, 2) << bad.join(u' ').toStdString();
  }
  const auto help = parse({QStringLiteral("--help")});
  ASSERT_TRUE(std::holds_alternative<cli::ParseEnd>(help));
  EXPECT_EQ(std::get<cli::ParseEnd>(help).exitCode, 0);
  EXPECT_TRUE(std::get<cli::ParseEnd>(help).text.startsWith(QStringLiteral("Usage: quorvel-cli servers [options]\n")));
}

TEST(ServersCommand, SaysHowManyAnsweredAndWhatNoneMeans) {
  EXPECT_EQ(cli::serversClosingLine(1, 2000ms), QStringLiteral("1 server answered within 2 seconds"));
  EXPECT_EQ(cli::serversClosingLine(3, 1000ms), QStringLiteral("3 servers answered within 1 second"));
  EXPECT_EQ(cli::serversClosingLine(0, 500ms),
            QStringLiteral("no SQL Server answered within 0.5 seconds: no SQL Server Browser that this machine's "
                           "requests reach (UDP 1434); a server without one is reached by its host and port "
                           "(HOST,PORT)"));
}

TEST(ServersCommand, CollectsForTheTimeGivenAndEndsWellWhenNoneAnswers) {
  std::chrono::milliseconds asked{};
  const int code = cli::runServers({1500ms}, [&](std::chrono::milliseconds within) {
    asked = within;
    return QStringList{};
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(asked, 1500ms);
}
