#pragma once
// The one error type of the data-access layer, and the silent abort that the error display does not show.

#include "dataaccess/server_message.h"
#include "text/message_error.h"

#include <exception>
#include <string>
#include <vector>

namespace dataaccess {

class Error : public text::MessageError {
 public:
  // message: the text as the user reads it, driver prefixes, trailing blanks, line breaks and full stops removed.
  // sqlState and nativeError are those of the driver's diagnostic record the message was taken from; the layer's
  // own errors have neither.
  // loginRefusal: for a login the server refused, every message it sent, the one that names the cause first.
  explicit Error(std::u16string message, std::u16string sqlState = {}, int nativeError = 0,
                 std::vector<ServerMessage> loginRefusal = {})
      : MessageError(std::move(message)),
        sqlState_(std::move(sqlState)),
        nativeError_(nativeError),
        loginRefusal_(std::move(loginRefusal)) {}

  const std::u16string& sqlState() const { return sqlState_; }
  // The server's error number (1205, 5011, …), or 0 when the error is not the server's.
  int nativeError() const { return nativeError_; }
  // Empty unless the server answered the login with a refusal: then its messages, the cause first, whose text
  // the message is.
  const std::vector<ServerMessage>& loginRefusal() const { return loginRefusal_; }

 private:
  std::u16string sqlState_;
  int nativeError_;
  std::vector<ServerMessage> loginRefusal_;
};

// The user cancelled a prompt: the action ends and nothing is shown.
class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace dataaccess
