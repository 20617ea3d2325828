#pragma once
// The listening socket on one address, IPv4 or IPv6, and the connection threads it starts.

#include "tds/client_connection.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace standin::tds {

class Listener {
 public:
  // Binds address:port (an IPv4 address in dotted form or an IPv6 one; port 0: a free port). Throws
  // std::system_error.
  Listener(Server& server, Journal& journal, const std::string& address, uint16_t port, size_t packetSize = 0,
           LoginFault loginFault = LoginFault::None, EncryptionSettings encryption = {},
           WindowsLogins windowsLogins = {}, int closeAtBatch = 0);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  uint16_t port() const { return port_; }
  // Accepts connections until stop(); then waits for the connections to end (a running batch runs to its end;
  // idle connections close at once).
  void run();
  // Safe from any thread.
  void stop();

 private:
  struct Worker {
    // Shuts the connection down unless it has logged in or ended; false then.
    bool closeIfLoggingIn();

    std::thread thread;
    int fd = -1;
    std::atomic<bool> finished = false;
    bool evicted = false;  // shut down to make room; read and written by the listener's thread alone
    std::mutex mutex;      // over the two below, between the connection's thread and the listener
    bool open = true;      // fd not yet closed
    bool loggedIn = false;
  };
  void reapFinished();
  bool makeRoom();

  Server& server_;
  Journal& journal_;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  size_t packetSize_;
  LoginFault loginFault_;
  int closeAtBatch_;
  EncryptionSettings encryption_;
  WindowsLogins windowsLogins_;
  int connections_ = 0;
  std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace standin::tds
