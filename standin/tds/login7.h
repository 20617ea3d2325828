#pragma once
// LOGIN7: the fields of a login request that this server uses, read with every offset checked.

#include "tds/bytes.h"

#include <string>

namespace standin::tds {

struct LoginRequest {
  uint32_t version = 0;       // as requested
  uint32_t packetSize = 0;    // as requested; 0 = the server's choice
  uint32_t processId = 0;     // the client program's, as it says
  bool integratedSecurity = false;
  Bytes sspi;  // the client's first GSS-API token, for integrated security
  std::string userName;
  std::string password;
  std::string hostName;
  std::string appName;
  std::string clientInterface;  // the client library's name for itself
  std::string database;
};

LoginRequest parseLogin7(std::span<const uint8_t> payload);

// The client obfuscates each password byte by swapping its nibbles and XOR-ing 0xA5; this undoes it.
Bytes decodePassword(std::span<const uint8_t> obfuscated);

}  // namespace standin::tds
