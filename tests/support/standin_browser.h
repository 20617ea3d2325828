#pragma once
// A standin-browser for one test: the SQL Server Browser on UDP 1434 of an address of the test's own network
// namespace (tests/support/in_network_namespace.sh), stopped (SIGTERM, then kill) when the object goes.

#include <QProcess>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct BrowserOptions {
  std::vector<std::string> instances;  // "NAME=PORT", one or more
  std::string listen = "127.0.0.1";
  std::string serverName = "DB01";
};

// The standin-browser program of this build.
std::string standinBrowserExecutable();

class StandinBrowser {
 public:
  // Returns once the browser listens; throws std::runtime_error with its words when it does not start.
  explicit StandinBrowser(BrowserOptions options);
  ~StandinBrowser();
  StandinBrowser(const StandinBrowser&) = delete;
  StandinBrowser& operator=(const StandinBrowser&) = delete;

  // Sends SIGTERM and returns the exit code; -1 when it was not running, crashed, or had to be killed after 5 s.
  int stop();

 private:
  std::unique_ptr<QProcess> process_;
};

// One datagram to UDP address:1434 and the first answer within the time given; no value when none came.
std::optional<std::vector<uint8_t>> askBrowser(const std::string& address, const std::vector<uint8_t>& request,
                                               std::chrono::milliseconds within = std::chrono::milliseconds(1000));

}  // namespace testsupport
