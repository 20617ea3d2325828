#pragma once
// A TCP port of 127.0.0.1 held bound and not listening while a test's server is away, so that a connection to it is
// refused as by a machine where nothing listens there: the servers of the tests that run beside it, which take
// ports the system hands out, cannot take this one meanwhile. A server that was just killed may hold its socket a
// moment longer; the port is held once that is gone.

namespace testsupport {

// A port of 127.0.0.1 that nothing listens on at this moment, as the system hands it out; 0 when none could be had.
int freePort();

class HeldPort {
 public:
  explicit HeldPort(int port);
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  // False when the port did not come free within five seconds.
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace testsupport
