#include "tds/encryption.h"

#include "tds/protocol.h"

#include <string>

namespace standin::tds {

EncryptionAnswer answerEncryption(EncryptionMode mode, std::optional<uint8_t> client) {
  const uint8_t asked = client.value_or(encrypt::NotSupported) & uint8_t(~encrypt::ClientCertificate);
  if (asked > encrypt::Required) throw ProtocolError("PRELOGIN encryption value " + std::to_string(asked));
  switch (mode) {
    case EncryptionMode::Unavailable:
      // A client that asked for TLS ends the connection itself on this answer.
      return {encrypt::NotSupported, Protection::None};
    case EncryptionMode::Forced:
      if (asked == encrypt::NotSupported) return {encrypt::Required, Protection::None, true};
      return {asked == encrypt::Off ? encrypt::Required : encrypt::On, Protection::Full};
    case EncryptionMode::Available:
      break;
  }
  switch (asked) {
    case encrypt::Off: return {encrypt::Off, Protection::Login};
    case encrypt::NotSupported: return {encrypt::NotSupported, Protection::None};
    default: return {encrypt::On, Protection::Full};
  }
}

std::string_view protectionName(Protection protection) {
  switch (protection) {
    case Protection::None: return "none";
    case Protection::Login: return "login";
    case Protection::Full: return "full";
    case Protection::Strict: return "strict";
  }
  return "none";
}

}  // namespace standin::tds
