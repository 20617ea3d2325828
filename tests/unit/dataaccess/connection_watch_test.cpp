// The watch on a batch's connection, over real TCP connections on loopback: it resets a connection only once its
// server has closed it and left nothing unread, and the reset is what a driver's poll reports as an error.

#include "dataaccess/connection_watch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using dataaccess::BatchWatch;
using dataaccess::ConnectionSockets;
using dataaccess::SocketSnapshot;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A connection on 127.0.0.1 whose two ends are this test's: the client's, watched, and the server's, which the
// test writes on and closes.
class LoopbackConnection : public testing::Test {
 protected:
  LoopbackConnection() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.get(), 1) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    const SocketSnapshot before;
    client_ = std::make_unique<Fd>(::socket(AF_INET, SOCK_STREAM, 0));
    if (::connect(client_->get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to 127.0.0.1");
    sockets_ = ConnectionSockets(before);
    server_ = std::make_unique<Fd>(::accept(listener_.get(), nullptr, nullptr));
  }

  // Until the client's end has taken in the server's close (the FIN crosses loopback at once), at most 2 s.
  bool waitUntilServerClosed() const {
    for (int look = 0; look < 200; ++look) {
      if (sockets_.serverClosed()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // What the client's poll reports within the time given.
  short clientEvents(int milliseconds) const {
    pollfd fd{client_->get(), POLLIN, 0};
    return ::poll(&fd, 1, milliseconds) > 0 ? fd.revents : 0;
  }

  Fd listener_{::socket(AF_INET, SOCK_STREAM, 0)};
  std::unique_ptr<Fd> client_;
  std::unique_ptr<Fd> server_;
  ConnectionSockets sockets_;
};

TEST_F(LoopbackConnection, AConnectionItsServerClosedIsResetSoThatThePollFails) {
  EXPECT_FALSE(sockets_.serverClosed());
  server_->close();
  ASSERT_TRUE(waitUntilServerClosed());
  // The end of the stream alone: readable, no error, which a driver that takes it for "no data yet" polls for ever.
  EXPECT_EQ(clientEvents(0) & POLLERR, 0);

  sockets_.reset();
  EXPECT_NE(clientEvents(1000) & POLLERR, 0);
  char byte = 0;
  EXPECT_EQ(::recv(client_->get(), &byte, 1, 0), -1);
  EXPECT_EQ(errno, ECONNRESET);
}

TEST_F(LoopbackConnection, WhatTheServerSentBeforeItClosedIsLeftForTheDriverToRead) {
  ASSERT_EQ(::send(server_->get(), "end", 3, 0), 3);
  server_->close();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(sockets_.serverClosed());
  sockets_.reset();
  char bytes[8] = {};
  EXPECT_EQ(::recv(client_->get(), bytes, sizeof bytes, 0), 3);
}

TEST_F(LoopbackConnection, TheWatchOfABatchResetsAClosedConnectionAndLeavesALiveOneAlone) {
  {
    const BatchWatch watch(sockets_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(watch.serverClosed());
  }
  EXPECT_EQ(clientEvents(0), 0) << "a live connection is left as it was";

  const BatchWatch watch(sockets_);
  server_->close();
  EXPECT_NE(clientEvents(5000) & POLLIN, 0);
  for (int look = 0; look < 100 && !(clientEvents(0) & POLLERR); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(clientEvents(0) & POLLERR, 0);
  EXPECT_TRUE(watch.serverClosed());
}

}  // namespace
