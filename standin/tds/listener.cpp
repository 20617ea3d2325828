#include "tds/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace standin::tds {
namespace {

// Connections at once, each with a thread of its own; and of them, those that have not logged in yet. The second is
// well below the first, so that connections which never finish a login cannot take the room of logged-in sessions.
constexpr size_t MaxConnections = 256;
constexpr size_t MaxLoggingIn = 64;

[[noreturn]] void failSystem(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

Listener::Listener(Server& server, Journal& journal, const std::string& address, uint16_t port, size_t packetSize,
                   LoginFault loginFault, EncryptionSettings encryption, WindowsLogins windowsLogins,
                   int closeAtBatch)
    : server_(server),
      journal_(journal),
      packetSize_(packetSize),
      loginFault_(loginFault),
      closeAtBatch_(closeAtBatch),
      encryption_(encryption),
      windowsLogins_(std::move(windowsLogins)) {
  if (::pipe(stopPipe_) != 0) failSystem("pipe");
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  sockaddr* bound = nullptr;
  socklen_t length = 0;
  if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    bound = reinterpret_cast<sockaddr*>(&v4);
    length = sizeof v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    bound = reinterpret_cast<sockaddr*>(&v6);
    length = sizeof v6;
  } else {
    throw std::system_error(EINVAL, std::generic_category(), "not an IPv4 or IPv6 address: " + address);
  }
  listenFd_ = ::socket(bound->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) failSystem("socket");
  const int on = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The address given alone: "::" must not take the IPv4 port of the same number as well.
  if (bound->sa_family == AF_INET6) ::setsockopt(listenFd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(listenFd_, bound, length) != 0) failSystem("bind " + address);
  if (::listen(listenFd_, 64) != 0) failSystem("listen");
  if (::getsockname(listenFd_, bound, &length) != 0) failSystem("getsockname");
  port_ = ntohs(bound->sa_family == AF_INET ? v4.sin_port : v6.sin6_port);
}

Listener::~Listener() {
  stop();
  for (auto& w : workers_) w->thread.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

void Listener::stop() {
  // Never read: once written, the pipe stays readable for every connection that polls it.
  const char byte = 1;
  [[maybe_unused]] const auto ignored = ::write(stopPipe_[1], &byte, 1);
}

void Listener::reapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->finished) {
      (*it)->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool Listener::Worker::closeIfLoggingIn() {
  std::lock_guard lock(mutex);
  if (!open || loggedIn) return false;
  // The connection's thread, woken in its read, finds the client gone and ends; it closes fd itself.
  ::shutdown(fd, SHUT_RDWR);
  return true;
}

// Room for a new connection. When as many connections are logging in as may be, or the server is full, the one that
// has been logging in longest is closed: a client logs in within a moment of connecting, so the oldest is the one
// least likely to be a client at all, and a new login always finds room however many connections hang half-open.
// False when the server is full of logged-in sessions.
bool Listener::makeRoom() {
  size_t live = 0, loggingIn = 0;
  for (const auto& w : workers_) {
    if (w->finished || w->evicted) continue;
    ++live;
    std::lock_guard lock(w->mutex);
    if (!w->loggedIn) ++loggingIn;
  }
  if (live < MaxConnections && loggingIn < MaxLoggingIn) return true;
  for (const auto& w : workers_) {
    if (!w->finished && !w->evicted && w->closeIfLoggingIn()) {
      w->evicted = true;
      return true;
    }
  }
  return false;
}

void Listener::run() {
  const ClientContext context{server_, journal_, stopPipe_[0], packetSize_, loginFault_, closeAtBatch_, encryption_,
                              windowsLogins_};
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, 1000) < 0 && errno != EINTR) failSystem("poll");
    reapFinished();
    if (fds[1].revents & POLLIN) break;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!makeRoom()) {
      ::close(fd);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    const int number = ++connections_;
    w->fd = fd;
    w->thread = std::thread([fd, number, &context, w] {
      serveClient(fd, number, context, [w] {
        std::lock_guard lock(w->mutex);
        w->loggedIn = true;
      });
      {
        std::lock_guard lock(w->mutex);
        ::close(fd);
        w->open = false;
      }
      w->finished = true;
    });
    workers_.push_back(std::move(worker));
  }
  ::close(listenFd_);
  listenFd_ = -1;
  for (auto& w : workers_) w->thread.join();
  workers_.clear();
}

}  // namespace standin::tds
