#include "dataaccess/sql_browser.h"

#include "text/strings.h"
#include "text/unicode.h"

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
constexpr size_t LongestInstanceName = 32;
constexpr size_t LongestInstanceAnswer = 1024;
// Between two tries of one request: UDP may lose a datagram, and a browser that is starting may miss the first.
constexpr auto RetryInterval = std::chrono::milliseconds(500);

// The sockets, one connected to each address of the host: only that address's answers arrive on it, and a host
// where nothing listens on UDP 1434 says so at once (the socket's error becomes ECONNREFUSED).
class BrowserSockets {
 public:
  explicit BrowserSockets(std::u16string_view host) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text::toUtf8(host).c_str(), std::to_string(SqlBrowserPort).c_str(), &hints, &found) != 0) return;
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

  void send(const std::string& request) {
    for (const pollfd& p : fds_) ::send(p.fd, request.data(), request.size(), MSG_NOSIGNAL);
  }

  // The datagrams that came within the time given, or at once when every address refused.
  std::vector<std::string> receive(std::chrono::milliseconds within) {
    std::vector<std::string> datagrams;
    const int ready = ::poll(fds_.data(), nfds_t(fds_.size()), int(within.count()));
    if (ready <= 0) return datagrams;
    for (auto it = fds_.begin(); it != fds_.end();) {
      if (!(it->revents & (POLLIN | POLLERR))) {
        ++it;
        continue;
      }
      std::string bytes(65536, '\0');
      const ssize_t size = ::recv(it->fd, bytes.data(), bytes.size(), 0);
      if (size >= 0) {
        bytes.resize(size_t(size));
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

std::string broadcastRequest() { return std::string(1, BroadcastEx); }
std::string unicastRequest() { return std::string(1, UnicastEx); }

std::optional<std::string> instanceRequest(std::u16string_view instance) {
  const std::string name = text::toUtf8(instance);
  if (name.empty() || name.size() > LongestInstanceName || name.find('\0') != std::string::npos) return std::nullopt;
  return UnicastInstance + name + '\0';
}

std::vector<BrowsedInstance> readBrowserAnswer(std::string_view datagram) {
  std::vector<BrowsedInstance> instances;
  if (datagram.size() < 3 || datagram[0] != ServerResponse) return instances;
  const size_t size = std::uint8_t(datagram[1]) | std::uint8_t(datagram[2]) << 8;
  if (size > datagram.size() - 3) return instances;
  // Pairs of "key;value;", each instance's ended by an empty key (";;"). The keys are ASCII.
  const std::vector<std::u16string> fields = text::split(text::fromUtf8(datagram.substr(3, size)), u";");
  BrowsedInstance entry;
  unsigned given = 0;  // a bit for each of the entry's fields that has come
  bool givenTwice = false;
  const auto close = [&] {
    if (!givenTwice && !entry.serverName.empty() && !entry.instanceName.empty()) instances.push_back(entry);
    entry = {};
    given = 0;
    givenTwice = false;
  };
  const auto give = [&](std::u16string& field, unsigned bit, const std::u16string& value) {
    givenTwice = givenTwice || (given & bit) != 0;
    given |= bit;
    field = value;
  };
  for (size_t at = 0; at < fields.size(); ++at) {
    const std::u16string& key = fields[at];
    if (key.empty()) {
      close();
      continue;
    }
    if (at + 1 >= fields.size()) break;
    const std::u16string& value = fields[++at];
    if (text::equalsIgnoringCase(key, u"ServerName")) {
      give(entry.serverName, 1, value);
    } else if (text::equalsIgnoringCase(key, u"InstanceName")) {
      give(entry.instanceName, 2, value);
    } else if (text::equalsIgnoringCase(key, u"tcp")) {
      give(entry.tcpPort, 4, value);
    }
  }
  close();
  return instances;
}

std::optional<std::uint16_t> instancePort(std::string_view datagram, std::u16string_view instance) {
  if (datagram.size() > 3 + LongestInstanceAnswer) return std::nullopt;
  const std::vector<BrowsedInstance> found = readBrowserAnswer(datagram);
  if (found.size() != 1 || !text::equalsIgnoringCase(found[0].instanceName, instance)) return std::nullopt;
  const std::u16string& port = found[0].tcpPort;
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char16_t c) {
        return c >= u'0' && c <= u'9';
      })) {
    return std::nullopt;
  }
  const int value = *text::toInt(port);
  if (value < 1 || value > 65535) return std::nullopt;
  return std::uint16_t(value);
}

std::optional<std::uint16_t> askInstancePort(std::u16string_view host, std::u16string_view instance,
                                             std::chrono::milliseconds within) {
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
    for (const std::string& datagram : sockets.receive(wait)) {
      if (const auto port = instancePort(datagram, instance)) return port;
    }
  }
  return std::nullopt;
}

}  // namespace dataaccess
