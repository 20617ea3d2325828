#pragma once
// A TCP relay on 127.0.0.1 between clients and a server port that keeps every byte passing through it, each
// direction on its own, so that a test can look for a secret in what crossed the network. It can also play the
// attacker on the path who turns the ENCRYPTION option of each client's PRELOGIN from ON to OFF.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

enum class Prelogin { Passed, EncryptionOnTurnedOff };

class RecordingRelay {
 public:
  // Listens on a free loopback port; each client it accepts gets a connection of its own to serverPort.
  explicit RecordingRelay(int serverPort, Prelogin prelogin = Prelogin::Passed);
  ~RecordingRelay();
  RecordingRelay(const RecordingRelay&) = delete;
  RecordingRelay& operator=(const RecordingRelay&) = delete;

  int port() const { return port_; }
  // Everything that went from the clients to the server, and back, over all connections so far.
  std::string clientBytes() const;
  std::string serverBytes() const;
  // What each client sent, a connection each, in the order they came.
  std::vector<std::string> clientStreams() const;
  // How many PRELOGIN packets had their ENCRYPTION option turned from ON to OFF.
  int downgrades() const;

 private:
  void run();

  int serverPort_;
  Prelogin prelogin_;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> fromClients_;
  std::vector<std::string> fromServer_;
  int downgrades_ = 0;
  std::thread thread_;
};

// The forms a password takes in a LOGIN7 packet: UTF-16LE, then each byte's nibbles swapped and XORed with 0xA5.
std::string utf16le(const std::string& ascii);
std::string login7Obfuscated(const std::string& ascii);

}  // namespace testsupport
