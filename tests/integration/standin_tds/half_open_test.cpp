// Connections that never finish their login, opened as fast as the server takes them: they cannot keep a real client
// from logging in, nor a logged-in session from working, and each is closed once its login's time is up.

#include "odbc_client.h"
#include "raw_socket.h"
#include "standin_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using testsupport::OdbcClient;
using testsupport::StandinServer;
using wiretest::RawSocket;

TEST(HalfOpenConnections, NeitherLockOutLoginsNorOutliveTheirLoginsTime) {
  StandinServer server;
  OdbcClient established(server.odbcConnectionString());
  // Silent ones, and ones that stop inside the header of their PRELOGIN; more than the server has room for.
  std::vector<std::unique_ptr<RawSocket>> flood;
  for (int i = 0; i < 300; ++i) {
    flood.push_back(std::make_unique<RawSocket>(server.port()));
    if (i % 2) flood.back()->send({0x12, 0x01, 0x00});
  }

  EXPECT_EQ(OdbcClient(server.odbcConnectionString()).scalar("select 1"), "1") << "a new login during the flood";
  EXPECT_EQ(established.scalar("select 2"), "2") << "a session logged in before it";

  // A server that never closed them would keep this loop to its bound, well beyond any login's time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int open = 0;
  for (const auto& raw : flood) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!raw->closedByServer(int(std::max<int64_t>(1, left.count())))) ++open;
  }
  EXPECT_EQ(open, 0);
  EXPECT_EQ(OdbcClient(server.odbcConnectionString()).scalar("select 3"), "3");
}
