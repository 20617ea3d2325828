#pragma once
// The listening socket on one address, IPv4 or IPv6, and the connection threads it starts.

#include "tds/client_connection.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>

namespace standin::tds {

class Listener {
 public:
  // Binds address:port (an IPv4 address in dotted form or an IPv6 one; port 0: a free port). Throws
  // std::system_error.
  Listener(Server& server, Journal& journal, const std::string& address, uint16_t port, size_t packetSize = 0,
           LoginFault loginFault = LoginFault::None, EncryptionSettings encryption = {},
           WindowsLogins windowsLogins = {});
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
    std::thread thread;
    std::atomic<bool> finished = false;
  };
  void reapFinished();

  Server& server_;
  Journal& journal_;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  size_t packetSize_;
  LoginFault loginFault_;
  EncryptionSettings encryption_;
  WindowsLogins windowsLogins_;
  int connections_ = 0;
  std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace standin::tds
