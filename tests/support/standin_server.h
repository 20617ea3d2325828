#pragma once
// A stand-in SQL Server for one test: started on a free loopback port with a state folder of its own, stopped
// (SIGTERM, then kill) when the object goes.

#include "held_port.h"

#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct StandinOptions {
  bool seedDemo = false;
  std::string clock;                // "YYYY-MM-DD hh:mm:ss", empty for the real clock
  std::vector<std::string> delays;  // "backup=5", …
  std::string saPassword = "Stand-in-sa-1";
  std::filesystem::path stateDir;   // empty: a temporary folder that goes with the object
  std::vector<std::string> extraArguments;  // given after the others: "--packet-size", "512", …
  std::filesystem::path errorLog;  // where the server's standard error goes (appended); empty: the test's own
};

// The standin program of this build.
std::string standinExecutable();

class StandinServer {
 public:
  explicit StandinServer(StandinOptions options = {});
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  int port() const { return port_; }
  // The running server's process id, for a test that has to stop it from another thread; 0 when not running.
  qint64 pid() const { return process_ ? process_->processId() : 0; }
  const std::filesystem::path& stateDir() const { return stateDir_; }
  const std::string& saPassword() const { return options_.saPassword; }

  // "Driver=FreeTDS;Server=127.0.0.1;Port=…;TDS_Version=7.4;UID=…;PWD={…};"
  std::string odbcConnectionString(const std::string& user = "sa", const std::string& password = {}) const;

  // journal.log, a line each.
  std::vector<std::string> journal() const;
  // How many requests of this kind ("login", "batch", "attention", …) the server has received.
  size_t journalCount(std::string_view kind) const;
  // The journal's batch lines only, their text as written ("\n" for line breaks), without the tool's question
  // whether the server encrypts the session, which it asks once on each connection it makes: no action's work.
  std::vector<std::string> journalBatches() const;
  // Those after the first `before` of them: what was sent since the journal held that many.
  std::vector<std::string> journalBatchesSince(size_t before) const;
  // The server's state as standin-state prints it (the form of an earlier state.json).
  nlohmann::json state() const;

  // Waits (up to the time given) until the journal holds a batch line with this text, that is until the server
  // has read the batch and begun to run it. False when it did not come in time.
  bool waitForBatch(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // Sends SIGTERM and returns the exit code; -1 when it was not running, crashed, or had to be killed after 5 s.
  // Until it starts again, its port is held (held_port.h): a client that comes back is refused.
  int stop();
  // Stops (if running) and starts again on the same state folder and port.
  void restart();

 private:
  void start();

  StandinOptions options_;
  std::unique_ptr<QTemporaryDir> ownDir_;
  std::filesystem::path stateDir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  std::unique_ptr<HeldPort> heldPort_;
};

}  // namespace testsupport
