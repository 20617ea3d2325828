#pragma once
// Watching a batch for a server that has ended its connection while the driver still waits on it.
//
// FreeTDS 1.3 does not end a batch whose server closes the TLS session cleanly (a close_notify, then the close):
// GnuTLS then answers every read with "end of data" without touching the socket, which stays readable, and the
// driver polls and reads again at once, for the better part of a minute and a half on one core, before it says the
// connection is gone; its own time-out never fires, since the socket never goes quiet. So the batch's connection is
// watched from the side: once the server has closed it (the socket in TCP's CLOSE_WAIT) and nothing it sent is
// left unread, the connection is reset from this end, which the driver's next poll reports as an error at once.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace dataaccess {

// The TCP sockets the process has open at one moment.
class SocketSnapshot {
 public:
  SocketSnapshot();

 private:
  friend class ConnectionSockets;
  struct Socket {
    int fd;
    unsigned long inode;
  };
  std::vector<Socket> sockets_;
};

// The sockets a connection was made on: those the process opened while it connected. When another thread
// connected at the same moment, its socket is among them too; they are only ever reset once their server has
// closed them, which harms no connection that still works.
class ConnectionSockets {
 public:
  ConnectionSockets() = default;
  explicit ConnectionSockets(const SocketSnapshot& before);

  // Whether the server has closed one of them and left nothing unread on it.
  bool serverClosed() const;
  // Resets the connections that serverClosed() found closed by their server.
  void reset() const;

 private:
  std::vector<SocketSnapshot::Socket> sockets_;
};

// While it lives, a thread looks at the sockets a few times a second and resets them once their server has closed
// them and they stay so for longer than a driver takes to read the end.
class BatchWatch {
 public:
  explicit BatchWatch(const ConnectionSockets& sockets);
  ~BatchWatch();
  BatchWatch(const BatchWatch&) = delete;
  BatchWatch& operator=(const BatchWatch&) = delete;

  // Whether the server closed the connection while the batch ran and the watch reset it.
  bool serverClosed() const { return reset_; }

 private:
  void watch();

  const ConnectionSockets& sockets_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::atomic<bool> reset_ = false;
  std::thread thread_;
};

}  // namespace dataaccess
