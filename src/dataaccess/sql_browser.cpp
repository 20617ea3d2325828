#include "dataaccess/sql_browser.h"

#include <QList>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dataaccess {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char BroadcastEx = 0x02;
constexpr char UnicastEx = 0x03;
constexpr char UnicastInstance = 0x04;
constexpr char ServerResponse = 0x05;
constexpr qsizetype LongestInstanceName = 32;
// Between two tries of one request: UDP may lose a datagram, and a browser that is starting may miss the first.
constexpr auto RetryInterval = std::chrono::milliseconds(500);

// The sockets, one connected to each address of the host: only that address's answers arrive on it, and a host
// where nothing listens on UDP 1434 says so at once (the socket's error becomes ECONNREFUSED).
class BrowserSockets {
 public:
  explicit BrowserSockets(const QString& host) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(SqlBrowserPort).constData(), &hints, &found) != 0)
      return;
    for (const addrinfo* a = found; a; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        fds_.push_back({fd, POLLIN, 0});
      } else {
        ::close(fd);
      }
    }
    freeaddrinfo(found);
  }
  ~BrowserSockets() {
    for (const pollfd& p : fds_) ::close(p.fd);
  }
  BrowserSockets(const BrowserSockets&) = delete;
  BrowserSockets& operator=(const BrowserSockets&) = delete;

  bool empty() const { return fds_.empty(); }

  void send(const QByteArray& request) {
    for (const pollfd& p : fds_) ::send(p.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
  }

  // The datagrams that came within the time given, or at once when every address refused.
  std::vector<QByteArray> receive(std::chrono::milliseconds within) {
    std::vector<QByteArray> datagrams;
    const int ready = ::poll(fds_.data(), nfds_t(fds_.size()), int(within.count()));
    if (ready <= 0) return datagrams;
    for (auto it = fds_.begin(); it != fds_.end();) {
      if (!(it->revents & (POLLIN | POLLERR))) {
        ++it;
        continue;
      }
      QByteArray bytes(65536, '\0');
      const ssize_t size = ::recv(it->fd, bytes.data(), size_t(bytes.size()), 0);
      if (size >= 0) {
        bytes.resize(size);
        datagrams.push_back(bytes);
        ++it;
      } else if (errno == EAGAIN || errno == EINTR) {
        ++it;
      } else {
        ::close(it->fd);
        it = fds_.erase(it);
      }
    }
    return datagrams;
  }

 private:
  std::vector<pollfd> fds_;
};

}  // namespace

QByteArray broadcastRequest() { return QByteArray(1, BroadcastEx); }
QByteArray unicastRequest() { return QByteArray(1, UnicastEx); }

std::optional<QByteArray> instanceRequest(const QString& instance) {
  const QByteArray name = instance.toUtf8();
  if (name.isEmpty() || name.size() > LongestInstanceName || name.contains('\0')) return std::nullopt;
  return UnicastInstance + name + '\0';
}

std::vector<BrowsedInstance> readBrowserAnswer(const QByteArray& datagram) {
  std::vector<BrowsedInstance> instances;
  if (datagram.size() < 3 || datagram[0] != ServerResponse) return instances;
  const qsizetype size = std::uint8_t(datagram[1]) | std::uint8_t(datagram[2]) << 8;
  if (size > datagram.size() - 3) return instances;
  // Pairs of "key;value;", each instance's ended by an empty key (";;").
  const QList<QByteArray> fields = datagram.mid(3, size).split(';');
  BrowsedInstance entry;
  const auto close = [&] {
    if (!entry.serverName.isEmpty() && !entry.instanceName.isEmpty()) instances.push_back(entry);
    entry = {};
  };
  for (qsizetype at = 0; at < fields.size(); ++at) {
    const QByteArray& key = fields[at];
    if (key.isEmpty()) {
      close();
      continue;
    }
    if (at + 1 >= fields.size()) break;
    const QString value = QString::fromUtf8(fields[++at]);
    if (key.compare("ServerName", Qt::CaseInsensitive) == 0) {
      entry.serverName = value;
    } else if (key.compare("InstanceName", Qt::CaseInsensitive) == 0) {
      entry.instanceName = value;
    } else if (key.compare("tcp", Qt::CaseInsensitive) == 0) {
      entry.tcpPort = value;
    }
  }
  close();
  return instances;
}

std::optional<quint16> askInstancePort(const QString& host, const QString& instance, std::chrono::milliseconds within) {
  const auto request = instanceRequest(instance);
  if (!request) return std::nullopt;
  BrowserSockets sockets(host);
  const auto deadline = Clock::now() + within;
  auto nextTry = Clock::now();
  while (!sockets.empty()) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    if (now >= nextTry) {
      sockets.send(*request);
      nextTry = now + RetryInterval;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, nextTry) - now);
    for (const QByteArray& datagram : sockets.receive(wait)) {
      for (const BrowsedInstance& found : readBrowserAnswer(datagram)) {
        bool ok = false;
        const uint port = found.tcpPort.toUInt(&ok);
        if (found.instanceName.compare(instance, Qt::CaseInsensitive) == 0 && ok && port >= 1 && port <= 65535)
          return quint16(port);
      }
    }
  }
  return std::nullopt;
}

}  // namespace dataaccess
