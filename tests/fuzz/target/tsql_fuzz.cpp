// Feeds arbitrary text to the stand-in's T-SQL lexer and parser, and runs each batch that parses on a server,
// through the interface the TDS layer uses. The bytes become text as the TDS layer makes it of what a client sends
// (UTF-16 turned into UTF-8, so never malformed). Bad T-SQL may only be answered with SQL Server's messages: nothing
// may throw out of the lexer, the parser or a session, the server keeps serving new sessions afterwards, and its
// store's log stays within what SQLite's checkpoints allow.
//
// The server keeps its state in a folder (in /dev/shm where there is one, so that the state written after each
// statement costs no disk). A fault may need the state that earlier inputs left, so one input alone need not show
// it: the server starts afresh every FreshEvery inputs, and the inputs since are kept. A finding writes them out,
// in order, to the folder SEQUENCE named on standard error; `tsql_fuzz SEQUENCE/*` runs them again on a fresh
// server, one after another, as libFuzzer runs the files it is given.

#include "engine/engine.h"
#include "engine/syntax/lexer.h"
#include "engine/syntax/parser.h"
#include "tds/bytes.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace standin;

// A batch's time; after it the batch is cancelled, as a client's attention would, so that WAITFOR and endless
// loops end.
constexpr auto BatchTime = std::chrono::milliseconds(300);
constexpr int CodePage = 1252;
// Few enough that a sequence replays in seconds, enough for inputs to build on each other's state.
constexpr int FreshEvery = 256;
// SQLite folds its log back into the store after 1000 pages of 4 KB; a statement's own writes add a few pages.
constexpr std::uintmax_t LongestStoreLog = 16u << 20;

// Counts the rows of a batch. A fuzzed batch is cancelled after BatchTime; the probe that follows it runs
// unhurried, so that only a server that really stopped answering fails it, never a slow moment of the machine.
class CountingReply : public Reply {
 public:
  explicit CountingReply(bool hurried = true)
      : deadline_(hurried ? std::chrono::steady_clock::now() + BatchTime : std::chrono::steady_clock::time_point::max()) {}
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

  // A session on the server for the next input; every FreshEvery inputs the server starts afresh.
  std::unique_ptr<Session> sessionFor(const std::string& input) {
    if (inputs_.size() == FreshEvery) {
      remove();
      start();
    }
    inputs_.push_back(input);
    return session();
  }

  std::unique_ptr<Session> session() {
    try {
      return server_->openSession("sa", "", 51);
    } catch (const LoginRefused&) {
      remove();
      start();
      inputs_.clear();
      return server_->openSession("sa", "", 51);
    }
  }

  std::uintmax_t storeLogSize() const {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(dir_ / "state.sqlite-wal", ec);
    return ec ? 0 : size;
  }

  // Writes the inputs since the server started, in order, to a new folder beside libFuzzer's artifacts, and
  // removes the server's state, which they make again.
  void keepSequence(const std::string& artifactPrefix) {
    std::string pattern = artifactPrefix + "sequence-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      remove();
      return;
    }
    for (size_t i = 0; i < inputs_.size(); i++) {
      char name[16];
      std::snprintf(name, sizeof name, "%04zu", i);
      std::ofstream(fs::path(pattern) / name, std::ios::binary) << inputs_[i];
    }
    std::fprintf(stderr, "the %zu inputs since the server started are in %s; run them again with: tsql_fuzz %s/*\n",
                 inputs_.size(), pattern.c_str(), pattern.c_str());
    remove();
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
    inputs_.clear();
  }

  void remove() {
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  std::unique_ptr<Server> server_;
  std::vector<std::string> inputs_;
};

std::string artifactPrefix;
Instance* running = nullptr;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  if (running) running->keepSequence(artifactPrefix);
  std::abort();
}

void run(Session& session, const std::string& batch, CountingReply& reply) {
  try {
    session.execute(batch, reply);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the session threw: %s\n", e.what());
    fail("a session let an exception out");
  } catch (...) {
    fail("the session threw something other than an exception");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  constexpr const char* Option = "-artifact_prefix=";
  for (int i = 1; i < *argc; i++)
    if (std::strncmp((*argv)[i], Option, std::strlen(Option)) == 0) artifactPrefix = (*argv)[i] + std::strlen(Option);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Instance instance;
  running = &instance;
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
    run(*instance.sessionFor(text), text, reply);
  }
  CountingReply probe(false);
  run(*instance.session(), "select 1", probe);
  if (probe.rows != 1 || probe.lastNumber != 1) fail("a new session no longer answers select 1");
  if (instance.storeLogSize() > LongestStoreLog) fail("the store's log is no longer folded back into the store");
  return 0;
}
