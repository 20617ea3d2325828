#include "connection/server_list.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace connection {
namespace {

using Clock = std::chrono::steady_clock;

// The broadcast address of every IPv4 interface that is up and has one.
std::vector<in_addr> broadcastAddresses() {
  std::vector<in_addr> addresses;
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return addresses;
  for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
    if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_addr ||
        i->ifa_addr->sa_family != AF_INET || !i->ifa_broadaddr) {
      continue;
    }
    const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr;
    if (std::none_of(addresses.begin(), addresses.end(), [&](const in_addr& a) { return a.s_addr == address.s_addr; }))
      addresses.push_back(address);
  }
  ::freeifaddrs(interfaces);
  return addresses;
}

void sendTo(int fd, in_addr address, const QByteArray& request) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(dataaccess::SqlBrowserPort);
  to.sin_addr = address;
  ::sendto(fd, request.constData(), size_t(request.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Any machine of the network may answer, with anything: a name that a data link could not hold as the entry
// gives it, or that would break the list's lines, is no entry.
bool isNameable(const QString& name) {
  return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
    return c.isPrint() && !c.isSpace() && c != u'\\' && c != u',';
  });
}

}  // namespace

QString serverEntry(const dataaccess::BrowsedInstance& instance) {
  if (instance.instanceName.compare(u"MSSQLSERVER", Qt::CaseInsensitive) == 0) return instance.serverName;
  return instance.serverName + u'\\' + instance.instanceName;
}

QStringList serverList(const std::vector<dataaccess::BrowsedInstance>& instances) {
  QStringList entries;
  for (const auto& instance : instances) {
    if (!isNameable(instance.serverName) || !isNameable(instance.instanceName)) continue;
    const QString entry = serverEntry(instance);
    if (!entries.contains(entry, Qt::CaseInsensitive)) entries << entry;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return entries;
}

QStringList findServers(std::chrono::milliseconds within) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  in_addr loopback{};
  loopback.s_addr = htonl(INADDR_LOOPBACK);
  sendTo(fd, loopback, dataaccess::unicastRequest());
  for (const in_addr& address : broadcastAddresses()) sendTo(fd, address, dataaccess::broadcastRequest());

  std::vector<dataaccess::BrowsedInstance> found;
  QByteArray datagram(65536, '\0');
  const auto deadline = Clock::now() + within;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    // A refusal of one address (nothing on 127.0.0.1:1434) is reported on the socket and read like a datagram.
    const ssize_t size = ::recv(fd, datagram.data(), size_t(datagram.size()), 0);
    if (size < 0) continue;
    const auto instances = dataaccess::readBrowserAnswer(datagram.left(size));
    found.insert(found.end(), instances.begin(), instances.end());
  }
  ::close(fd);
  return serverList(found);
}

}  // namespace connection
