#include "dataaccess/connection_watch.h"

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace dataaccess {
namespace {

// How often the watch looks, and how many looks in a row must find the server gone: the driver reads a closed
// connection's end within a fraction of that when it can.
constexpr auto LookInterval = std::chrono::milliseconds(250);
constexpr int LooksBeforeReset = 4;

bool isTcp(int fd) {
  int type = 0;
  int domain = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return false;
  size = sizeof domain;
  return getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && (domain == AF_INET || domain == AF_INET6);
}

// The inode of the socket open at fd, or 0 when fd holds no socket.
unsigned long socketInode(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return 0;
  return status.st_ino;
}

// Closed by the server, and nothing of it left unread: the connection can only end.
bool closedByServer(int fd, unsigned long inode) {
  if (socketInode(fd) != inode) return false;  // closed since, the number perhaps reused
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != TCP_CLOSE_WAIT) return false;
  int unread = 0;
  return ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
}

}  // namespace

SocketSnapshot::SocketSnapshot() {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return;
  const int own = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || end == entry->d_name || fd == own) continue;
    const unsigned long inode = socketInode(int(fd));
    if (inode != 0 && isTcp(int(fd))) sockets_.push_back({int(fd), inode});
  }
  closedir(folder);
}

ConnectionSockets::ConnectionSockets(const SocketSnapshot& before) {
  for (const auto& socket : SocketSnapshot().sockets_) {
    const bool old = std::any_of(before.sockets_.begin(), before.sockets_.end(),
                                 [&](const SocketSnapshot::Socket& was) { return was.inode == socket.inode; });
    if (!old) sockets_.push_back(socket);
  }
}

bool ConnectionSockets::serverClosed() const {
  return std::any_of(sockets_.begin(), sockets_.end(),
                     [](const SocketSnapshot::Socket& s) { return closedByServer(s.fd, s.inode); });
}

void ConnectionSockets::reset() const {
  // connect() with AF_UNSPEC aborts a TCP connection: a RST goes to the peer and the socket keeps ECONNRESET as
  // its error, which the driver's next poll reports (POLLERR). The socket stays open, under the driver's number.
  const sockaddr unspecified{AF_UNSPEC, {}};
  for (const auto& s : sockets_) {
    if (closedByServer(s.fd, s.inode)) ::connect(s.fd, &unspecified, sizeof unspecified);
  }
}

BatchWatch::BatchWatch(const ConnectionSockets& sockets) : sockets_(sockets), thread_([this] { watch(); }) {}

BatchWatch::~BatchWatch() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_one();
  thread_.join();
}

void BatchWatch::watch() {
  std::unique_lock lock(mutex_);
  for (int looks = 0; !stopping_;) {
    if (stop_.wait_for(lock, LookInterval, [this] { return stopping_; })) return;
    looks = sockets_.serverClosed() ? looks + 1 : 0;
    if (looks == LooksBeforeReset) {
      sockets_.reset();
      reset_ = true;
      return;
    }
  }
}

}  // namespace dataaccess
