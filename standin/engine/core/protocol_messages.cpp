#include "engine/core/protocol_messages.h"

#include "engine/core/messages.h"

namespace standin {

Message untrustedLoginMessage() { return message(messages::UntrustedLogin); }

Message loginFailedMessage(const std::string& login) { return message(messages::LoginFailed, {login}); }

Message databaseChangedAtLoginMessage(const std::string& database) {
  return message(messages::DatabaseChangedAtLogin, {database});
}

Message languageChangedMessage(const std::string& language) {
  return message(messages::LanguageChanged, {language});
}

Message rpcNotSupportedMessage(const std::string& procedure) {
  return message(messages::RpcNotSupported, {procedure});
}

Message batchFailedMessage() { return message(messages::BatchFailedInside); }

}  // namespace standin
