#pragma once
// The one error of the command-line layer: a run that cannot go on, with the text to show and its exit code.

#include <QString>

#include <exception>
#include <string>

namespace cli {

// The exit codes a scheduler reads.
enum ExitCode { AllDone = 0, Refused = 1, UsageError = 2, NoConnection = 3 };

class Failure : public std::exception {
 public:
  Failure(QString message, ExitCode exitCode)
      : message_(std::move(message)), exitCode_(exitCode), utf8_(message_.toStdString()) {}
  const QString& message() const { return message_; }
  ExitCode exitCode() const { return exitCode_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  ExitCode exitCode_;
  std::string utf8_;
};

}  // namespace cli
