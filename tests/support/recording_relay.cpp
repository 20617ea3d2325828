#include "recording_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

// More connections than any test makes at once; the relay refuses more rather than grow without bound.
constexpr size_t MaxPairs = 64;

int loopbackSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("relay: socket failed");
  return fd;
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  return address;
}

struct Pair {
  int client;
  int server;
  size_t number;  // its place in the records
  // Until the client's first packet has come whole: its bytes so far, held back while they may still be changed.
  bool firstPacketPassed;
  std::string held;
};

constexpr uint8_t PreloginPacket = 0x12;
constexpr uint8_t EncryptionOption = 0x01;
constexpr uint8_t Terminator = 0xFF;
constexpr char EncryptOff = 0x00;
constexpr char EncryptOn = 0x01;

uint16_t bigEndian(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]));
}

// The packet's length when its header has come; 0 before.
size_t packetLength(const std::string& bytes) { return bytes.size() < 8 ? 0 : bigEndian(bytes, 2); }

// Turns the ENCRYPTION option of a whole PRELOGIN packet from ON to OFF; false when it holds no such option.
bool turnEncryptionOff(std::string& packet) {
  if (uint8_t(packet[0]) != PreloginPacket) return false;
  constexpr size_t Header = 8;
  // The option table: a type, then the value's offset and length (big-endian, from the end of the header).
  for (size_t at = Header; at + 5 <= packet.size() && uint8_t(packet[at]) != Terminator; at += 5) {
    if (uint8_t(packet[at]) != EncryptionOption) continue;
    const size_t value = Header + bigEndian(packet, at + 1);
    if (bigEndian(packet, at + 3) < 1 || value >= packet.size() || packet[value] != EncryptOn) return false;
    packet[value] = EncryptOff;
    return true;
  }
  return false;
}

std::string joined(const std::vector<std::string>& streams) {
  std::string all;
  for (const auto& s : streams) all += s;
  return all;
}

// Moves what one side has to the other; false when that side is gone or the other no longer takes bytes.
bool sendAll(int to, const char* bytes, size_t size) {
  for (size_t sent = 0; sent < size;) {
    const ssize_t n = ::send(to, bytes + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// Moves what one side has to the other, recorded as it was sent on; false when that side is gone or the other no
// longer takes bytes. held, when given, gathers the bytes until the first packet is whole, which change() may
// rewrite before it goes on.
bool pass(int from, int to, std::vector<std::string>& records, size_t number, std::mutex& mutex,
          std::string* held = nullptr, const std::function<void(std::string&)>& change = {}) {
  char buffer[16 * 1024];
  const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  std::string bytes(buffer, size_t(got));
  if (held) {
    held->append(bytes);
    const size_t length = packetLength(*held);
    if (length == 0 || held->size() < length) return true;
    std::string first = held->substr(0, length);
    change(first);
    bytes = first + held->substr(length);
  }
  {
    std::lock_guard lock(mutex);
    records[number].append(bytes);
  }
  return sendAll(to, bytes.data(), bytes.size());
}

}  // namespace

RecordingRelay::RecordingRelay(int serverPort, Prelogin prelogin) : serverPort_(serverPort), prelogin_(prelogin) {
  if (::pipe(stopPipe_) != 0) throw std::runtime_error("relay: pipe failed");
  listenFd_ = loopbackSocket();
  sockaddr_in address = loopback(0);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("relay: cannot listen on 127.0.0.1");
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { run(); });
}

RecordingRelay::~RecordingRelay() {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(stopPipe_[1], &byte, 1);
  thread_.join();
  ::close(listenFd_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

std::string RecordingRelay::clientBytes() const {
  std::lock_guard lock(mutex_);
  return joined(fromClients_);
}

std::string RecordingRelay::serverBytes() const {
  std::lock_guard lock(mutex_);
  return joined(fromServer_);
}

std::vector<std::string> RecordingRelay::clientStreams() const {
  std::lock_guard lock(mutex_);
  return fromClients_;
}

int RecordingRelay::downgrades() const {
  std::lock_guard lock(mutex_);
  return downgrades_;
}

void RecordingRelay::run() {
  std::vector<Pair> pairs;
  for (;;) {
    std::vector<pollfd> fds{{stopPipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (const auto& p : pairs) {
      fds.push_back({p.client, POLLIN, 0});
      fds.push_back({p.server, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;

    std::vector<Pair> open;
    for (size_t i = 0; i < pairs.size(); ++i) {
      const auto& client = fds[2 + 2 * i];
      const auto& server = fds[3 + 2 * i];
      bool alive = true;
      if (client.revents && !pairs[i].firstPacketPassed) {
        alive = pass(pairs[i].client, pairs[i].server, fromClients_, pairs[i].number, mutex_, &pairs[i].held,
                     [&](std::string& packet) {
                       pairs[i].firstPacketPassed = true;
                       if (!turnEncryptionOff(packet)) return;
                       std::lock_guard lock(mutex_);
                       ++downgrades_;
                     });
      } else if (client.revents) {
        alive = pass(pairs[i].client, pairs[i].server, fromClients_, pairs[i].number, mutex_);
      }
      if (alive && server.revents)
        alive = pass(pairs[i].server, pairs[i].client, fromServer_, pairs[i].number, mutex_);
      if (alive) {
        open.push_back(pairs[i]);
      } else {
        ::close(pairs[i].client);
        ::close(pairs[i].server);
      }
    }
    pairs = std::move(open);

    if (fds[1].revents & POLLIN) {
      const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = loopbackSocket();
      const sockaddr_in address = loopback(serverPort_);
      if (pairs.size() >= MaxPairs ||
          ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      std::lock_guard lock(mutex_);
      pairs.push_back({client, server, fromClients_.size(), prelogin_ == Prelogin::Passed, {}});
      fromClients_.emplace_back();
      fromServer_.emplace_back();
    }
  }
  for (const auto& p : pairs) {
    ::close(p.client);
    ::close(p.server);
  }
}

std::string utf16le(const std::string& ascii) {
  std::string out;
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string login7Obfuscated(const std::string& ascii) {
  std::string out = utf16le(ascii);
  for (char& c : out) {
    const auto b = uint8_t(c);
    c = char(uint8_t((b << 4 | b >> 4) ^ 0xA5));
  }
  return out;
}

}  // namespace testsupport
