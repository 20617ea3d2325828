#pragma once
// The one error of the command-line layer: a run that cannot go on, with the text to show and its exit code.

#include "qt_edge/qt_text.h"
#include "text/message_error.h"

#include <QString>

namespace cli {

// The exit codes a scheduler reads.
enum ExitCode { AllDone = 0, Refused = 1, UsageError = 2, NoConnection = 3 };

class Failure : public text::MessageError {
 public:
  Failure(const QString& message, ExitCode exitCode)
      : MessageError(qtedge::toU16String(message)), exitCode_(exitCode) {}
  ExitCode exitCode() const { return exitCode_; }

 private:
  ExitCode exitCode_;
};

}  // namespace cli
