#include "connection/server_list.h"

#include "connection/server_names.h"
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

}  // namespace

std::u16string serverEntry(const dataaccess::BrowsedInstance& instance) {
  if (text::equalsIgnoringCase(instance.instanceName, u"MSSQLSERVER")) return instance.serverName;
  return instance.serverName + u'\\' + instance.instanceName;
}

std::vector<std::u16string> serverList(const std::vector<dataaccess::BrowsedInstance>& instances) {
  // Each entry beside its case-folded form, folded once: the comparisons of the sort are then plain ones, in the
  // order compareIgnoringCase gives.
  struct Keyed {
    std::u16string folded;
    std::u16string entry;
  };
  std::vector<Keyed> keyed;
  for (const auto& instance : instances) {
    if (!isHostName(instance.serverName) || !isInstanceName(instance.instanceName)) continue;
    std::u16string entry = serverEntry(instance);
    std::u16string folded(entry.size(), u'\0');
    std::transform(entry.begin(), entry.end(), folded.begin(), text::foldCase);
    keyed.push_back({std::move(folded), std::move(entry)});
  }
  // Sorted first, so that the spellings of one entry lie side by side, the first found first among them.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.folded < b.folded; });
  const auto same = [](const Keyed& a, const Keyed& b) { return a.folded == b.folded; };
  keyed.erase(std::unique(keyed.begin(), keyed.end(), same), keyed.end());
  std::vector<std::u16string> entries;
  entries.reserve(keyed.size());
  for (Keyed& k : keyed) entries.push_back(std::move(k.entry));
  return entries;
}

bool ServerAnswers::take(std::string_view datagram) {
  ++answers_;
  bytes_ += datagram.size();
  const auto instances = dataaccess::readBrowserAnswer(datagram);
  if (instances.size() <= MostInstancesInAnAnswer) {
    const size_t room = MostInstances - instances_.size();
    instances_.insert(instances_.end(), instances.begin(),
                      instances.begin() + std::ptrdiff_t(std::min(room, instances.size())));
  }
  return answers_ < MostAnswers && bytes_ < MostAnswerBytes && instances_.size() < MostInstances;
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

  ServerAnswers answers;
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
    if (!answers.take(std::string_view(datagram).substr(0, size_t(size)))) break;
  }
  ::close(fd);
  return answers.list();
}

}  // namespace connection
