#pragma once
// The one error of the command-line layer: a run that cannot go on, with the text to show and its exit code.

#include "dataaccess/server_message.h"
#include "qt_edge/qt_text.h"
#include "text/message_error.h"

#include <QString>

#include <vector>

namespace cli {

// The exit codes a scheduler reads.
enum ExitCode { AllDone = 0, Refused = 1, UsageError = 2, NoConnection = 3 };

class Failure : public text::MessageError {
 public:
  // loginRefusal: where the server refused the login, its messages, the cause (the message) first.
  Failure(const QString& message, ExitCode exitCode, std::vector<dataaccess::ServerMessage> loginRefusal = {})
      : MessageError(qtedge::toU16String(message)), exitCode_(exitCode), loginRefusal_(std::move(loginRefusal)) {}
  ExitCode exitCode() const { return exitCode_; }
  const std::vector<dataaccess::ServerMessage>& loginRefusal() const { return loginRefusal_; }

 private:
  ExitCode exitCode_;
  std::vector<dataaccess::ServerMessage> loginRefusal_;
};

}  // namespace cli
