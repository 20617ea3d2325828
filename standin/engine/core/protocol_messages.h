#pragma once
// The messages the TDS layer sends itself, at the login and for requests that never reach a session, taken from
// the engine's catalogue like every other message.

#include <string>

#include "engine/core/types.h"

namespace standin {

Message untrustedLoginMessage();
Message loginFailedMessage(const std::string& login);
Message databaseChangedAtLoginMessage(const std::string& database);
Message languageChangedMessage(const std::string& language);
Message rpcNotSupportedMessage(const std::string& procedure);
// A batch that failed inside the server, for a reason that is the server's own.
Message batchFailedMessage();

}  // namespace standin
