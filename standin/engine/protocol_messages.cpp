#include "engine/core/messages.h"
#include "engine/engine.h"

namespace standin {

Message untrustedLoginMessage() { return message(messages::untrustedLogin); }

Message loginFailedMessage(const std::string& login) { return message(messages::loginFailed, {login}); }

Message databaseChangedAtLoginMessage(const std::string& database) {
  return message(messages::databaseChangedAtLogin, {database});
}

Message languageChangedMessage(const std::string& language) {
  return message(messages::languageChanged, {language});
}

Message rpcNotSupportedMessage(const std::string& procedure) {
  return message(messages::rpcNotSupported, {procedure});
}

Message batchFailedMessage() { return message(messages::batchFailedInside); }

}  // namespace standin
