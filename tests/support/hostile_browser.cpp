// hostile-browser: a machine of the network that answers every SQL Server Browser request on its UDP 1434 with
// what it is told to, whatever the request asked: each --answer as the data of one SVR_RESP, then a flood of COUNT
// answers packed with instances (floodAnswer), a couple of milliseconds apart so that the asker's socket, whose
// buffer holds only a few large datagrams, is not what drops them.
//
//   hostile-browser [--listen ADDRESS] [--answer DATA]... [--flood COUNT [--flood-entries N]]
//
// Prints "listening on ADDRESS:1434/udp" once it listens; runs until it is killed.

#include "hostile_answers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto FloodGap = std::chrono::milliseconds(2);

int usage() {
  std::fprintf(stderr,
               "usage: hostile-browser [--listen ADDRESS] [--answer DATA]... [--flood COUNT [--flood-entries N]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen = "127.0.0.1";
  std::vector<std::string> answers;
  unsigned long floodCount = 0;
  unsigned long floodEntries = 0;
  for (int at = 1; at < argc; ++at) {
    const std::string option = argv[at];
    if (at + 1 >= argc) return usage();
    const char* value = argv[++at];
    if (option == "--listen") {
      listen = value;
    } else if (option == "--answer") {
      answers.push_back(testsupport::svrResp(value));
    } else if (option == "--flood") {
      floodCount = std::strtoul(value, nullptr, 10);
    } else if (option == "--flood-entries") {
      floodEntries = std::strtoul(value, nullptr, 10);
    } else {
      return usage();
    }
  }

  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(1434);
  if (fd < 0 || ::inet_pton(AF_INET, listen.c_str(), &address.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "hostile-browser: cannot listen on %s:1434: %s\n", listen.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("listening on %s:1434/udp\n", listen.c_str());
  std::fflush(stdout);

  std::size_t counter = 0;
  char request[512];
  for (;;) {
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    if (::recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromSize) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    const auto send = [&](const std::string& datagram) {
      ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromSize);
    };
    for (const std::string& answer : answers) send(answer);
    for (unsigned long n = 0; n < floodCount; ++n) {
      send(testsupport::floodAnswer(counter, floodEntries));
      std::this_thread::sleep_for(FloodGap);
    }
  }
}
