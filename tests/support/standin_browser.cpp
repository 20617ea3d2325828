#include "standin_browser.h"

#include "child_process.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

std::string standinBrowserExecutable() { return STANDIN_BROWSER_EXECUTABLE; }

StandinBrowser::StandinBrowser(BrowserOptions options) : process_(std::make_unique<QProcess>()) {
  QStringList args{"--listen", QString::fromStdString(options.listen), "--server-name",
                   QString::fromStdString(options.serverName)};
  for (const auto& instance : options.instances) args << "--instance" << QString::fromStdString(instance);
  process_->start(STANDIN_BROWSER_EXECUTABLE, args);
  if (!process_->waitForStarted(10000)) throw std::runtime_error("standin-browser did not start");
  QElapsedTimer timer;
  timer.start();
  QByteArray out;
  while (!out.contains('\n')) {
    if (timer.elapsed() > 10000 || process_->state() == QProcess::NotRunning) {
      process_->waitForFinished(1000);
      throw std::runtime_error("standin-browser did not listen: " + process_->readAllStandardError().toStdString());
    }
    process_->waitForReadyRead(200);
    out += process_->readAllStandardOutput();
  }
}

StandinBrowser::~StandinBrowser() { stop(); }

int StandinBrowser::stop() {
  return stopChild(process_);
}

std::optional<std::vector<uint8_t>> askBrowser(const std::string& address, const std::vector<uint8_t>& request,
                                               std::chrono::milliseconds within) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1434);
  ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  std::optional<std::vector<uint8_t>> answer;
  if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
      ssize_t(request.size())) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(within.count())) == 1) {
      std::vector<uint8_t> bytes(65536);
      const ssize_t size = ::recv(fd, bytes.data(), bytes.size(), 0);
      if (size >= 0) {
        bytes.resize(size_t(size));
        answer = std::move(bytes);
      }
    }
  }
  ::close(fd);
  return answer;
}

}  // namespace testsupport
