#pragma once
// Drives the engine directly: a server on a temporary state folder, a session as sa, and a reply that records
// everything the engine sends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace enginetest {

struct Event {
  enum Kind { Columns, Row, Message, Status, Done, DatabaseChange };
  explicit Event(Kind k) : kind(k) {}
  Kind kind;
  std::vector<standin::Column> columns;
  std::vector<standin::Value> values;
  standin::Message message;
  int32_t status = 0;
  standin::DoneKind doneKind = standin::DoneKind::Done;
  bool error = false;
  std::optional<int64_t> count;
  std::string newDatabase, oldDatabase;
};

inline std::string show(const standin::Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "NULL";
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  return "dt:" + std::to_string(std::get<standin::DateTime>(v).millis);
}

class RecordingReply : public standin::Reply {
 public:
  std::vector<Event> events;
  std::function<bool()> cancel;
  std::function<void(const standin::Message&)> onMessage;

  void columns(const std::vector<standin::Column>& c) override {
    Event e{Event::Columns};
    e.columns = c;
    events.push_back(e);
  }
  void row(const std::vector<standin::Value>& v) override {
    Event e{Event::Row};
    e.values = v;
    events.push_back(e);
  }
  void message(const standin::Message& m) override {
    if (onMessage) onMessage(m);
    Event e{Event::Message};
    e.message = m;
    events.push_back(e);
  }
  void returnStatus(int32_t s) override {
    Event e{Event::Status};
    e.status = s;
    events.push_back(e);
  }
  void done(standin::DoneKind k, bool error, std::optional<int64_t> count) override {
    Event e{Event::Done};
    e.doneKind = k;
    e.error = error;
    e.count = count;
    events.push_back(e);
  }
  void databaseChanged(const std::string& n, const std::string& o) override {
    Event e{Event::DatabaseChange};
    e.newDatabase = n;
    e.oldDatabase = o;
    events.push_back(e);
  }
  bool cancelled() override { return cancel && cancel(); }

  std::vector<standin::Message> messages() const {
    std::vector<standin::Message> out;
    for (const auto& e : events)
      if (e.kind == Event::Message) out.push_back(e.message);
    return out;
  }
  // "number: text" of every message, in order.
  std::vector<std::string> messageLines() const {
    std::vector<std::string> out;
    for (const auto& m : messages()) out.push_back(std::to_string(m.number) + ": " + m.text);
    return out;
  }
  std::vector<int> errorNumbers() const {
    std::vector<int> out;
    for (const auto& m : messages())
      if (m.severity > 10) out.push_back(m.number);
    return out;
  }
  // The rows of the n-th result set, each value shown as text.
  std::vector<std::vector<std::string>> rows(size_t resultSet = 0) const {
    std::vector<std::vector<std::string>> out;
    size_t seen = 0;
    bool in = false;
    for (const auto& e : events) {
      if (e.kind == Event::Columns) {
        in = seen++ == resultSet;
      } else if (e.kind == Event::Row && in) {
        std::vector<std::string> r;
        for (const auto& v : e.values) r.push_back(show(v));
        out.push_back(r);
      } else if (e.kind == Event::Done) {
        in = false;
      }
    }
    return out;
  }
  std::vector<std::string> column(size_t resultSet = 0, size_t index = 0) const {
    std::vector<std::string> out;
    for (const auto& r : rows(resultSet)) out.push_back(r.at(index));
    return out;
  }
  size_t resultSets() const {
    size_t n = 0;
    for (const auto& e : events) n += e.kind == Event::Columns;
    return n;
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/standin-engine-XXXXXX";
    dir = mkdtemp(pattern);
    std::ofstream(dir / "sa-password") << "Sa-test-1\n";
    server = open();
    session = server->openSession("sa", "", 51);
  }
  void TearDown() override {
    session.reset();
    server.reset();
    std::error_code ec;
    std::filesystem::permissions(dir / "disks" / "D", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
  }
  virtual standin::ServerOptions options() {
    standin::ServerOptions o;
    o.stateDir = dir;
    o.seedDemo = true;
    return o;
  }
  std::unique_ptr<standin::Server> open() { return standin::Server::open(options()); }

  RecordingReply run(const std::string& batch, standin::Session* on = nullptr) {
    RecordingReply r;
    (on ? on : session.get())->execute(batch, r);
    return r;
  }
  // The one value of a one-row, one-column query that must succeed.
  std::string scalar(const std::string& query) {
    auto r = run(query);
    EXPECT_TRUE(r.errorNumbers().empty()) << query << "\n" << testing::PrintToString(r.messageLines());
    auto rows = r.rows();
    if (rows.size() != 1 || rows[0].size() != 1) {
      ADD_FAILURE() << "not one value: " << query;
      return {};
    }
    return rows[0][0];
  }
  void ok(const std::string& batch) {
    auto r = run(batch);
    EXPECT_TRUE(r.errorNumbers().empty()) << batch << "\n" << testing::PrintToString(r.messageLines());
  }
  int64_t logSize(const std::string& db) {
    std::string quoted;
    for (char c : db) quoted += c == ']' ? std::string("]]") : std::string(1, c);
    return std::stoll(scalar("select size from [" + quoted + "].sys.database_files where file_id = 2"));
  }

  std::filesystem::path dir;
  std::unique_ptr<standin::Server> server;
  std::unique_ptr<standin::Session> session;
};

}  // namespace enginetest
