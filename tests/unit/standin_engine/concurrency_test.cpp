// Sessions share the catalog: one session's slow client must not hold up the others.

#include <future>

#include "engine_fixture.h"

namespace enginetest {
namespace {

TEST_F(EngineTest, ReplyThatBlocksDoesNotHoldTheCatalog) {
  RecordingReply r;
  int blocked = 0;
  std::vector<std::future<size_t>> late;  // finished after the batch, so that a fault fails instead of hanging
  r.onMessage = [&](const standin::Message&) {
    // While this client "does not read", another session must still reach the catalog.
    auto other = std::async(std::launch::async, [&] {
      auto s = server->openSession("sa", "", 90);
      RecordingReply inner;
      s->execute("select count(*) from sys.databases", inner);
      return inner.rows().size();
    });
    if (other.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
      blocked++;
      late.push_back(std::move(other));
    }
  };
  session->execute("alter database tempdb set recovery full dbcc shrinkfile (nosuch)", r);
  EXPECT_EQ(blocked, 0);
  EXPECT_EQ(r.errorNumbers(), (std::vector<int>{5058, 5069, 8985}));
}

TEST_F(EngineTest, SessionsOnManyThreadsKeepTheCatalogConsistent) {
  std::vector<std::future<std::vector<int>>> runs;
  for (int t = 0; t < 4; t++) {
    runs.push_back(std::async(std::launch::async, [this, t] {
      auto s = server->openSession("sa", "", 100 + t);
      std::vector<int> errors;
      for (int i = 0; i < 10; i++) {
        RecordingReply r;
        std::string name = "db_" + std::to_string(t) + "_" + std::to_string(i);
        s->execute("create database " + name + " alter database " + name + " set recovery simple drop database " + name,
                   r);
        for (int e : r.errorNumbers()) errors.push_back(e);
      }
      return errors;
    }));
  }
  for (auto& f : runs) EXPECT_TRUE(f.get().empty());
  EXPECT_EQ(scalar("select count(*) from sys.databases where name like 'db[_]%'"), "0");
}

}  // namespace
}  // namespace enginetest
