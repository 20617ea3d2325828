#include "connection/server_list.h"

#include "text/strings.h"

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

void sendTo(int fd, in_addr address, const std::string& request) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(dataaccess::SqlBrowserPort);
  to.sin_addr = address;
  ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// What a terminal or a list shows as a character of its own: not a control or format character (line breaks,
// direction overrides, zero widths), a surrogate (the rare characters past the BMP with it), a private use or a
// noncharacter.
bool isPrintable(char16_t c) {
  const auto within = [c](char16_t first, char16_t last) { return c >= first && c <= last; };
  return !(c < 0x20 || within(0x7F, 0x9F) || c == 0xAD || within(0x600, 0x605) || c == 0x61C || c == 0x6DD ||
           c == 0x70F || within(0x890, 0x891) || c == 0x8E2 || c == 0x180E || within(0x200B, 0x200F) ||
           within(0x202A, 0x202E) || within(0x2060, 0x2064) || within(0x2066, 0x206F) || within(0xD800, 0xF8FF) ||
           within(0xFDD0, 0xFDEF) || c == 0xFEFF || within(0xFFF9, 0xFFFB) || c >= 0xFFFE);
}

// Any machine of the network may answer, with anything: a name that a data link could not hold as the entry
// gives it, or that would break the list's lines, is no entry.
bool isNameable(const std::u16string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return isPrintable(c) && !text::isSpace(c) && c != u'\\' && c != u',';
  });
}

}  // namespace

std::u16string serverEntry(const dataaccess::BrowsedInstance& instance) {
  if (text::equalsIgnoringCase(instance.instanceName, u"MSSQLSERVER")) return instance.serverName;
  return instance.serverName + u'\\' + instance.instanceName;
}

std::vector<std::u16string> serverList(const std::vector<dataaccess::BrowsedInstance>& instances) {
  std::vector<std::u16string> entries;
  for (const auto& instance : instances) {
    if (!isNameable(instance.serverName) || !isNameable(instance.instanceName)) continue;
    std::u16string entry = serverEntry(instance);
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const std::u16string& e) { return text::equalsIgnoringCase(e, entry); }))
      entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const std::u16string& a, const std::u16string& b) {
    return text::compareIgnoringCase(a, b) < 0;
  });
  return entries;
}

std::vector<std::u16string> findServers(std::chrono::milliseconds within) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  in_addr loopback{};
  loopback.s_addr = htonl(INADDR_LOOPBACK);
  sendTo(fd, loopback, dataaccess::unicastRequest());
  for (const in_addr& address : broadcastAddresses()) sendTo(fd, address, dataaccess::broadcastRequest());

  std::vector<dataaccess::BrowsedInstance> found;
  std::string datagram(65536, '\0');
  const auto deadline = Clock::now() + within;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    // A refusal of one address (nothing on 127.0.0.1:1434) is reported on the socket and read like a datagram.
    const ssize_t size = ::recv(fd, datagram.data(), datagram.size(), 0);
    if (size < 0) continue;
    const auto instances = dataaccess::readBrowserAnswer(std::string_view(datagram).substr(0, size_t(size)));
    found.insert(found.end(), instances.begin(), instances.end());
  }
  ::close(fd);
  return serverList(found);
}

}  // namespace connection
