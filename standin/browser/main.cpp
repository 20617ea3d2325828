// standin-browser: the SQL Server Browser service for stand-ins (UDP 1434), a program of its own as the service
// is on a real machine.

#include "browser/command_line.h"
#include "browser/ssrp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Clients send to this port and no other (FreeTDS has it fixed in its code).
constexpr uint16_t BrowserPort = 1434;

int fail(const std::string& what) {
  std::fprintf(stderr, "standin-browser: %s: %s\n", what.c_str(), std::strerror(errno));
  return 1;
}

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace standin::browser;
  CommandLine line;
  try {
    line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "standin-browser: %s\n%s", e.what(), usage().c_str());
    return 2;
  }
  if (line.serverName.empty()) line.serverName = hostName();
  if (!isAnswerableName(line.serverName)) {
    std::fprintf(stderr, "standin-browser: the host name \"%s\" cannot stand in an answer; give --server-name\n",
                 line.serverName.c_str());
    return 2;
  }

  // SIGTERM and SIGINT are read from a descriptor beside the socket, so that a stop waits for no datagram.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signals < 0) return fail("signalfd");

  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(BrowserPort);
  ::inet_pton(AF_INET, line.listenAddress.c_str(), &address.sin_addr);
  // No SO_REUSEADDR: a second browser on the same address is an error, as it is for the service.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail("bind " + line.listenAddress + ":" + std::to_string(BrowserPort));
  std::printf("listening on %s:%u/udp\n", line.listenAddress.c_str(), unsigned(BrowserPort));
  std::fflush(stdout);

  // Requests are a few dozen bytes; one that does not fit is dropped as any other that does not parse.
  uint8_t datagram[512];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return fail("poll");
    }
    if (fds[1].revents & POLLIN) break;
    if (!(fds[0].revents & POLLIN)) continue;
    sockaddr_in client{};
    socklen_t clientSize = sizeof client;
    const ssize_t size = ::recvfrom(fd, datagram, sizeof datagram, MSG_TRUNC,
                                    reinterpret_cast<sockaddr*>(&client), &clientSize);
    if (size < 0 || size_t(size) > sizeof datagram) continue;
    const auto request = parseRequest(std::span<const uint8_t>(datagram, size_t(size)));
    if (!request) continue;
    const auto reply = answer(*request, line.serverName, line.instances);
    if (!reply) continue;
    ::sendto(fd, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&client), clientSize);
  }
  ::close(fd);
  ::close(signals);
  return 0;
}
