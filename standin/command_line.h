#pragma once
// The stand-in's command line:
//   standin --state DIR [--listen ADDRESS] [--port N] [--instance NAME] [--seed demo] [--clock "YYYY-MM-DD hh:mm:ss"] [--delay KIND=SECONDS]...
//           [--packet-size N] [--login-fault close|silent] [--close-at-batch N] [--collation ci|cs]
//           [--force-encryption | --no-encryption] [--strict] [--certificate FILE --private-key FILE]
//           [--keytab FILE [--domain NAME]] [--hadr]

#include "engine/engine.h"
#include "tds/client_connection.h"
#include "tds/encryption.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin {

struct CommandLine {
  ServerOptions server;
  std::string listenAddress = "127.0.0.1";  // an IPv4 address in dotted form, or an IPv6 one
  uint16_t port = 0;
  size_t packetSize = 0;  // 0: the size each client asks for
  tds::LoginFault loginFault = tds::LoginFault::None;
  int closeAtBatch = 0;  // 0: never
  bool caseSensitive = false;  // the instance's collation
  tds::EncryptionMode encryption = tds::EncryptionMode::Available;
  bool strict = false;  // TDS 8.0 connections (TLS from the first byte) are taken beside 7.x ones
  // Both or neither; neither: the state folder's own self-signed certificate.
  std::filesystem::path certificate;
  std::filesystem::path privateKey;
  // Windows logins: the keytab of the service principal; the domain that names them (empty: the realm's first
  // label).
  std::filesystem::path keytab;
  std::string domain;
};

// A command line that cannot be used; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usage();

}  // namespace standin
