// Feeds arbitrary text to the stand-in's T-SQL lexer and parser, and runs each batch that parses on a server,
// through the interface the TDS layer uses. The bytes become text as the TDS layer makes it of what a client sends
// (UTF-16 turned into UTF-8, so never malformed). Bad T-SQL may only be answered with SQL Server's messages: nothing
// may throw out of the lexer, the parser or a session, and the server keeps serving new sessions afterwards.
//
// The server keeps its state in a folder; one fresh folder serves the whole process (in /dev/shm where there is
// one, so that the state written after each statement costs no disk), and a new one replaces it when an input
// has locked sa out of it.

#include "engine/engine.h"
#include "engine/syntax/lexer.h"
#include "engine/syntax/parser.h"
#include "tds/bytes.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace standin;

// A batch's time; after it the batch is cancelled, as a client's attention would, so that WAITFOR and endless
// loops end.
constexpr auto BatchTime = std::chrono::milliseconds(300);
constexpr int CodePage = 1252;

class CountingReply : public Reply {
 public:
  CountingReply() : deadline_(std::chrono::steady_clock::now() + BatchTime) {}
  void columns(const std::vector<Column>&) override {}
  void row(const std::vector<Value>& values) override {
    ++rows;
    if (values.size() == 1 && std::holds_alternative<int64_t>(values[0])) lastNumber = std::get<int64_t>(values[0]);
  }
  void message(const Message&) override {}
  void returnStatus(int32_t) override {}
  void done(DoneKind, bool, std::optional<int64_t>) override {}
  void databaseChanged(const std::string&, const std::string&) override {}
  bool cancelled() override { return std::chrono::steady_clock::now() > deadline_; }

  int rows = 0;
  int64_t lastNumber = 0;

 private:
  std::chrono::steady_clock::time_point deadline_;
};

class Instance {
 public:
  Instance() { start(); }
  ~Instance() { remove(); }

  std::unique_ptr<Session> session() {
    try {
      return server_->openSession("sa", "", 51);
    } catch (const LoginRefused&) {
      remove();
      start();
      return server_->openSession("sa", "", 51);
    }
  }

 private:
  void start() {
    std::error_code ec;
    const fs::path parent = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (parent / "tsql_fuzz.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir_ = pattern;
    ServerOptions options;
    options.stateDir = dir_;
    options.seedDemo = true;
    server_ = Server::open(options);
  }

  void remove() {
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  std::unique_ptr<Server> server_;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void run(Session& session, const std::string& batch, CountingReply& reply) {
  try {
    session.execute(batch, reply);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the session threw: %s\n", e.what());
    std::abort();
  } catch (...) {
    fail("the session threw something other than an exception");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Instance instance;
  const std::string text = tds::toUtf8(tds::toUtf16({reinterpret_cast<const char*>(data), size}));
  try {
    tokenize(text);
  } catch (const LexError&) {
  }
  try {
    parseBatch(text, CodePage);
  } catch (const ParseError&) {
    return 0;
  }

  {
    CountingReply reply;
    run(*instance.session(), text, reply);
  }
  CountingReply probe;
  run(*instance.session(), "select 1", probe);
  if (probe.rows != 1 || probe.lastNumber != 1) fail("a new session no longer answers select 1");
  return 0;
}
