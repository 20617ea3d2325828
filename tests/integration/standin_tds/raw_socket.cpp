#include "raw_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace wiretest {

RawSocket::RawSocket(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot connect to the stand-in");
}

RawSocket::~RawSocket() { close(); }

void RawSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RawSocket::send(const std::vector<unsigned char>& bytes) {
  if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
    throw std::runtime_error("cannot send");
}

std::optional<std::vector<unsigned char>> RawSocket::receiveMessage(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const auto readExactly = [&](size_t count) -> std::optional<std::vector<unsigned char>> {
    std::vector<unsigned char> bytes(count);
    for (size_t got = 0; got < count;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return std::nullopt;
      const ssize_t r = ::recv(fd_, bytes.data() + got, count - got, 0);
      if (r <= 0) return std::nullopt;
      got += size_t(r);
    }
    return bytes;
  };
  std::vector<unsigned char> payload;
  for (;;) {
    const auto header = readExactly(8);
    if (!header) return std::nullopt;
    const size_t length = size_t((*header)[2]) << 8 | (*header)[3];
    if (length < 8) return std::nullopt;
    const auto body = readExactly(length - 8);
    if (!body) return std::nullopt;
    payload.insert(payload.end(), body->begin(), body->end());
    if ((*header)[1] & 0x01) return payload;
  }
}

bool RawSocket::closedByServer(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return true;
  }
  return false;
}

}  // namespace wiretest
